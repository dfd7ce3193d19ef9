import { afterEach, describe, expect, it } from "vitest";
import { paymentLinks, PROVIDER_HOSTS } from "../money/payment-links";
import { removeVerified, retrySavingEnrollment, verifyEnrollment, verifySensitive } from "./factor-operations";

const FACTOR = "0b7c3f2e-4d1a-4e5b-9c8d-1a2b3c4d5e6f";
const CHECKOUT = `https://${PROVIDER_HOSTS.stripeCheckout}/c/pay/cs_1`;
const bridge = () => window.__mockBridge!;

function freshStatus() {
  const now = Math.floor(Date.now() / 1000);
  return {
    enforced: true, enrolled: true, fresh: true, fresh_seconds: 7200, fresh_until: now + 600,
    factor_trust: {
      session_factor_trusted: true, provider_enrolled: true, bootstrap: "consumed", recovery: null, pending: null,
      trusted_factors: [{ factor_id: FACTOR, trusted_at: "2026-12-01T10:20:30.123456Z", source: "first_setup" }],
      primary_methods: ["oauth"],
    },
  };
}

/** Whether the link prepared before the operation can still be opened. */
function linkKept(): boolean {
  try {
    paymentLinks.consume(CHECKOUT);
    return true;
  } catch {
    return false;
  }
}

afterEach(() => {
  for (const target of ["mfa_verify", "mfa_unenroll", "mfa_retry_persistence", "api_call:security_status"]) bridge().restore(target);
});

describe("factor operations and prepared payment links", () => {
  it.each<[string, boolean, () => void, () => Promise<unknown>]>([
    ["a verified enrolment code", false, () => undefined, () => verifyEnrollment(FACTOR, "challenge-1", "123456")],
    ["a refused enrolment code", true, () => bridge().reply("mfa_verify", { error: "mfa_verification_failed" }),
      () => verifyEnrollment(FACTOR, "challenge-1", "123456")],
    ["a verified sensitive code", false, () => bridge().reply("api_call:security_status", { ok: freshStatus() }),
      () => verifySensitive(FACTOR, "challenge-1", "123456")],
    ["a saved enrolment retry", false, () => bridge().reply("mfa_retry_persistence", { ok: { persisted: true } }), () => retrySavingEnrollment()],
    ["an unsaved enrolment retry", true, () => bridge().reply("mfa_retry_persistence", { ok: { persisted: false } }), () => retrySavingEnrollment()],
    ["a removed verified factor", false, () => bridge().reply("api_call:security_status", { ok: freshStatus() }), () => removeVerified(FACTOR)],
  ])("after %s a link prepared before stays openable: %s", async (_name, kept, arrange, run) => {
    arrange();
    paymentLinks.issue("checkout", CHECKOUT, paymentLinks.generation);
    await run();
    expect(linkKept()).toBe(kept);
  });
});

describe("removing a verified factor", () => {
  it.each<[string, unknown, string | null]>([
    ["the application's reply", null, null],
    ["a browser's reply after a renewed session", { removed: true }, null],
    ["a browser's reply after the session was found gone", { removed: true, session_error: "Sign in to continue." }, "Sign in to continue."],
  ])("is done on %s, clears prepared links and passes a lost session on", async (_name, reply, lost) => {
    bridge().reply("api_call:security_status", { ok: freshStatus() });
    bridge().reply("mfa_unenroll", { ok: reply });
    paymentLinks.issue("checkout", CHECKOUT, paymentLinks.generation);
    const { sessionError } = await removeVerified(FACTOR);
    expect(sessionError?.message ?? null).toBe(lost);
    expect(linkKept()).toBe(false);
  });
});
