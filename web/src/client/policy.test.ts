import { describe, expect, it } from "vitest";
import { isTimeText, readPolicyStatus } from "./policy";

const digest = "a".repeat(64);
const documents = (fields: Record<string, unknown> = {}) => ({
  version: "2026-01.v2",
  terms: { title: "Terms of Service", body: "Be kind.\nPay on time.", sha256: digest },
  privacy: { title: "Privacy Policy", body: "We keep little.", sha256: digest },
  ...fields,
});
const pending = (current: unknown = documents()) => ({ enforced: true, accepted: false, accepted_at: null, current });
const accepted = (accepted_at: unknown) => ({ enforced: true, accepted: true, accepted_at, current: documents() });
const relaxed = { enforced: false, accepted: false, accepted_at: null, current: null };

describe("policy records", () => {
  it.each<[string, unknown]>([
    ["enforced, not accepted", pending()],
    ["enforced, accepted", accepted("2026-03-01T10:20:30Z")],
    ["accepted with six fraction digits and an offset", accepted("2026-03-01T10:20:30.123456+01:00")],
    ["not enforced", relaxed],
    ["a 64-character version", pending(documents({ version: "v" + "1".repeat(63) }))],
    ["a 200-character title", pending(documents({ terms: { title: "T".repeat(200), body: "b", sha256: digest } }))],
    ["texts of exactly 65,536 bytes", pending(documents({ version: "v1", terms: { title: "T", body: "x".repeat(65_536 - 2 - 1 - 1 - 1), sha256: digest }, privacy: { title: "P", body: "y", sha256: digest } }))],
  ])("%s is readable", (_name, reply) => {
    expect(readPolicyStatus(reply)).toEqual(reply);
  });

  it.each<[string, unknown]>([
    ["not enforced with a document set", { ...relaxed, current: documents() }],
    ["not enforced but accepted", { ...relaxed, accepted: true }],
    ["enforced without documents", pending(null)],
    ["enforced, not accepted, with a time", { ...pending(), accepted_at: "2026-03-01T10:20:30Z" }],
    ["accepted without a time", accepted(null)],
    ["a 65-character version", pending(documents({ version: "v" + "1".repeat(64) }))],
    ["a version starting with a point", pending(documents({ version: ".v1" }))],
    ["a version with a space", pending(documents({ version: "v 1" }))],
    ["a 201-character title", pending(documents({ terms: { title: "T".repeat(201), body: "b", sha256: digest } }))],
    ["an empty title", pending(documents({ privacy: { title: "", body: "b", sha256: digest } }))],
    ["an empty body", pending(documents({ privacy: { title: "P", body: "", sha256: digest } }))],
    ["an upper-case digest", pending(documents({ terms: { title: "T", body: "b", sha256: "A".repeat(64) } }))],
    ["a short digest", pending(documents({ terms: { title: "T", body: "b", sha256: "a".repeat(63) } }))],
    ["texts over 65,536 bytes together", pending(documents({ version: "v1", terms: { title: "T", body: "x".repeat(65_536 - 2 - 1 - 1), sha256: digest }, privacy: { title: "P", body: "y", sha256: digest } }))],
    ["texts over the limit in bytes, not in characters", pending(documents({ version: "v1", terms: { title: "T", body: "é".repeat(33_000), sha256: digest } }))],
    ["a time with seven fraction digits", accepted("2026-03-01T10:20:30.1234567Z")],
    ["a string for enforced", { ...pending(), enforced: "true" }],
    ["nothing", null],
    ["a list", []],
  ])("%s is unreadable", (_name, reply) => {
    expect(readPolicyStatus(reply)).toBeNull();
  });
});

describe("time texts", () => {
  it.each<[string, boolean]>([
    ["2026-03-01T10:20:30Z", true],
    ["2026-03-01T10:20:30.5-05:30", true],
    ["2024-02-29T00:00:00Z", true],
    ["2026-02-29T00:00:00Z", false],
    ["2026-03-01T24:00:00Z", false],
    ["2026-13-01T10:20:30Z", false],
    ["2026-03-01 10:20:30Z", false],
    ["2026-03-01T10:20:30", false],
    ["2026-03-01T10:20:30+0100", false],
    ["2026-03-01T10:20:30.Z", false],
  ])("%s: %s", (text, readable) => {
    expect(isTimeText(text)).toBe(readable);
  });
});
