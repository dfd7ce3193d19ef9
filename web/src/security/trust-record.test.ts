import { describe, expect, it } from "vitest";
import { isFresh, readSecurityStatus } from "./trust-record";

const NOW = Date.UTC(2026, 11, 16, 8, 0, 0);
const now = NOW / 1000;
const A = "0b7c3f2e-4d1a-4e5b-9c8d-1a2b3c4d5e6f";
const B = "1c8d4f3e-5e2b-4f6c-8d9e-2b3c4d5e6f70";
const C = "2d9e5a4f-6f3c-4a7d-ae0f-3c4d5e6f7081";
const D = "3eaf6b5a-7a4d-4b8e-bf1a-4d5e6f708192";
const trusted = (factor_id: string, trusted_at = "2026-12-01T10:20:30.123456Z") => ({ factor_id, trusted_at, source: "first_setup" });

function status(fields: Record<string, unknown> = {}, trust: Record<string, unknown> = {}) {
  return {
    enforced: true,
    enrolled: true,
    fresh: true,
    fresh_seconds: 7200,
    fresh_until: now + 600,
    ...fields,
    factor_trust: {
      session_factor_trusted: true,
      provider_enrolled: true,
      trusted_factors: [trusted(A)],
      bootstrap: "consumed",
      recovery: null,
      pending: null,
      primary_methods: ["oauth"],
      ...trust,
    },
  };
}

const unenrolled = (fields: Record<string, unknown> = {}, trust: Record<string, unknown> = {}) =>
  status(
    { enrolled: false, fresh: false, fresh_until: null, ...fields },
    { session_factor_trusted: false, provider_enrolled: false, trusted_factors: [], bootstrap: "eligible", ...trust },
  );

describe("security status", () => {
  it.each<[string, unknown]>([
    ["fresh, with a trusted session factor", status()],
    ["fresh until exactly now + fresh_seconds", status({ fresh_until: now + 7200 })],
    ["not fresh", status({ fresh: false, fresh_until: null })],
    ["never set up", unenrolled()],
    ["three trusted factors", status({}, { trusted_factors: [trusted(A), trusted(B), trusted(C)] })],
    ["a password as the second primary method", status({}, { primary_methods: ["oauth", "password"] })],
    ["a leap day", status({}, { trusted_factors: [trusted(A, "2024-02-29T00:00:00.000000Z")] })],
    ["a bound setup pending", status({}, { pending: { state: "bound", authorization_id: B, mode: "backup", factor_id: C, expires_at: "2026-12-16T08:10:00.000000Z" } })],
    ["trust lost after the first setup", status({ fresh: false, fresh_until: null }, { session_factor_trusted: false, trusted_factors: [], recovery: { reason: "all_trust_lost" } })],
  ])("%s is accepted", (_name, reply) => {
    expect(() => readSecurityStatus(reply, NOW)).not.toThrow();
  });

  it.each<[string, unknown]>([
    ["fresh until 7,201 s ahead with fresh_seconds 7,200", status({ fresh_until: now + 7201 })],
    ["not fresh with fresh_until 0", status({ fresh: false, fresh_until: 0 })],
    ["fresh until now", status({ fresh_until: now })],
    ["fresh_seconds 59", status({ fresh_seconds: 59, fresh_until: now + 30 })],
    ["fresh without a trusted session factor", status({}, { session_factor_trusted: false })],
    ["a trusted factor listed twice", status({}, { trusted_factors: [trusted(A), trusted(A)] })],
    ["four trusted factors", status({}, { trusted_factors: [trusted(A), trusted(B), trusted(C), trusted(D)] })],
    ["a trust time with three fraction digits", status({}, { trusted_factors: [trusted(A, "2026-12-01T10:20:30.123Z")] })],
    ["a trust time on 31 April", status({}, { trusted_factors: [trusted(A, "2026-04-31T10:20:30.123456Z")] })],
    ["an upper-case factor id", status({}, { trusted_factors: [trusted(A.toUpperCase())] })],
    ["provider enrolled differing from enrolled", status({}, { provider_enrolled: false })],
    ["eligible with an enrolled provider", status({}, { bootstrap: "eligible" })],
    ["all trust lost with a trusted factor", status({}, { recovery: { reason: "all_trust_lost" } })],
    ["incarnation replaced while eligible", unenrolled({}, { recovery: { reason: "incarnation_replaced" } })],
    ["primary methods in the other order", status({}, { primary_methods: ["password", "oauth"] })],
    ["both primary methods in one element", status({}, { primary_methods: ["oauth\u0000password"] })],
    ["a primary method that is no text", status({}, { primary_methods: ["oauth", 1] })],
    ["a committed pending whose source differs from its mode", status({}, { pending: { state: "committed", authorization_id: B, mode: "backup", factor_id: C, trusted_at: "2026-12-16T08:00:00.000000Z", source: "first_setup" } })],
    ["an unknown pending state", status({}, { pending: { state: "waiting", authorization_id: B } })],
  ])("%s is invalid", (_name, reply) => {
    expect(() => readSecurityStatus(reply, NOW)).toThrow("mfa_trust_status_invalid");
  });

  it("counts as fresh only while fresh_until lies ahead", () => {
    const read = readSecurityStatus(status({ fresh_until: now + 60 }), NOW);
    expect(isFresh(read, NOW)).toBe(true);
    expect(isFresh(read, NOW + 60_000)).toBe(false);
  });
});
