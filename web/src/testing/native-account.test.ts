// The native account's stand-in answers the factor commands through the mock bridge as the
// native side does, against the in-process stand-in.
import { afterEach, beforeEach, describe, expect, test } from "vitest";
import { invoke } from "../bridge/bridge";
import { nativeAccount, type NativeAccount } from "./native-account";
import { createSession, factorCode, nextCodeStep, queueFault, readLog, resetStandIn } from "./stand-in";

const claims = (token: string) => JSON.parse(Buffer.from(token.split(".")[1], "base64url").toString()) as { aal: string; session_id: string };

let account: NativeAccount;

beforeEach(async () => {
  await resetStandIn();
  account = nativeAccount();
  await account.signIn(await createSession());
  window.__mockBridge!.route((command, args) => account.handle(command, args));
});

afterEach(() => window.__mockBridge!.route(null));

async function enrolAndVerify(name = "Phone") {
  const enrolled = await invoke<{ id: string; totp: { qr_code: string; secret: string } }>("mfa_enroll", { friendlyName: ` ${name} ` });
  const challenge = await invoke<{ id: string; expires_at: number }>("mfa_challenge", { factorId: enrolled.id });
  const code = await factorCode(enrolled.id);
  return { enrolled, challenge, code, verified: await invoke("mfa_verify", { factorId: enrolled.id, challengeId: challenge.id, code }) };
}

describe("the factor commands", () => {
  test("enrol, challenge and verify with the stand-in's code: the session is the same one at aal2, saved", async () => {
    const before = claims(account.session!.accessToken);
    const { enrolled, verified } = await enrolAndVerify();
    expect(Object.keys(enrolled.totp)).toEqual(["qr_code", "secret"]);
    expect(verified).toEqual({ verified: true });
    const after = claims(account.session!.accessToken);
    expect(after).toMatchObject({ aal: "aal2", session_id: before.session_id });
    expect(account.keyring.saved).toEqual(account.session);
    expect(await invoke("mfa_list")).toEqual({ factors: [{ factor_type: "totp", friendly_name: "Phone", id: enrolled.id, status: "verified" }] });
    expect((await readLog()).map((entry) => `${entry.method} ${entry.route.replace(enrolled.id, "<id>")}`)).toEqual([
      "POST /auth/v1/factors", "GET /auth/v1/user", "POST /auth/v1/factors/<id>/challenge", "GET /auth/v1/user",
      "POST /auth/v1/factors/<id>/verify", "GET /auth/v1/user", "GET /auth/v1/user",
    ]);
  });

  test("a code already accepted is refused until the clock moves a code step on", async () => {
    const { enrolled } = await enrolAndVerify();
    const again = async () => {
      const challenge = await invoke<{ id: string }>("mfa_challenge", { factorId: enrolled.id });
      return invoke("mfa_verify", { factorId: enrolled.id, challengeId: challenge.id, code: await factorCode(enrolled.id) });
    };
    await expect(again()).rejects.toThrow("mfa_verification_failed");
    await nextCodeStep();
    await expect(again()).resolves.toEqual({ verified: true });
  });

  test("with the keyring failing, the verified session stays current, pending, until a retry saves it", async () => {
    const before = account.keyring.saved;
    account.keyring.fails = true;
    const enrolled = await invoke<{ id: string }>("mfa_enroll", { friendlyName: "Phone" });
    const challenge = await invoke<{ id: string }>("mfa_challenge", { factorId: enrolled.id });
    await expect(invoke("mfa_verify", { factorId: enrolled.id, challengeId: challenge.id, code: await factorCode(enrolled.id) })).rejects.toThrow("mfa_persistence_pending");
    expect(claims(account.session!.accessToken).aal).toBe("aal2");
    expect(account.keyring.saved).toEqual(before);
    // Every token handed out first flushes the pending save, which fails again.
    await expect(invoke("mfa_list")).rejects.toThrow("Could not save the session in the keyring.");
    await expect(invoke("mfa_retry_persistence")).rejects.toThrow("mfa_persistence_pending");
    account.keyring.fails = false;
    await expect(invoke("mfa_retry_persistence")).resolves.toEqual({ persisted: true });
    expect(account.keyring.saved).toEqual(account.session);
  });

  test("removing a verified factor reads the security status, then exchanges the tokens down to aal1", async () => {
    const { enrolled } = await enrolAndVerify();
    await expect(invoke("mfa_unenroll", { factorId: enrolled.id.toUpperCase() })).resolves.toEqual({ removed: true });
    expect(claims(account.session!.accessToken).aal).toBe("aal1");
    expect((await readLog()).slice(-4).map((entry) => entry.action ?? `${entry.method} ${entry.route.replace(enrolled.id, "<id>")}`)).toEqual([
      "GET /auth/v1/user", "security_status", "DELETE /auth/v1/factors/<id>", "POST /auth/v1/token",
    ]);
  });

  test.each([
    ["lost before the service acted", { drop: true }, "The operation could not be completed.", "unverified"],
    ["lost after it acted", { commit_then_drop: true }, "The operation could not be completed.", "verified"],
    ["cut off", { truncated: true }, "The operation could not be completed.", "verified"],
    ["refused as a wrong code", { status: 422, body: { error_code: "mfa_verification_failed" } }, "mfa_verification_failed", "unverified"],
    ["a server error", { status: 503, body: {} }, "Sign-in service is temporarily unavailable. Please retry.", "unverified"],
  ])("a verification %s answers as the native side does and leaves the session at aal1", async (_name, fault, text, status) => {
    const enrolled = await invoke<{ id: string }>("mfa_enroll", { friendlyName: "Phone" });
    const challenge = await invoke<{ id: string }>("mfa_challenge", { factorId: enrolled.id });
    await queueFault({ route: `/auth/v1/factors/${enrolled.id}/verify`, ...fault });
    await expect(invoke("mfa_verify", { factorId: enrolled.id, challengeId: challenge.id, code: await factorCode(enrolled.id) })).rejects.toThrow(text);
    expect(claims(account.session!.accessToken).aal).toBe("aal1");
    expect(await invoke("mfa_list")).toMatchObject({ factors: [{ id: enrolled.id, status }] });
  });
});

describe("api_call", () => {
  test("renews a token the action route refused once and sends the action again", async () => {
    await queueFault({ route: "/functions/v1/api", action: "sessions_page", status: 401, body: { error: "invalid_session" } });
    await expect(invoke("api_call", { action: "sessions_page", payload: {} })).resolves.toMatchObject({ total: 1 });
    expect((await readLog()).map((entry) => entry.action ?? entry.route)).toEqual(["sessions_page", "/auth/v1/token", "sessions_page"]);
  });

  test("refuses an action outside the allow-list before anything is sent", async () => {
    await expect(invoke("api_call", { action: "Me", payload: {} })).rejects.toThrow("Unsupported command.");
    expect(await readLog()).toEqual([]);
  });

  test("an error reply answers its code", async () => {
    await queueFault({ route: "/functions/v1/api", action: "me", status: 403, body: { error: "account_suspended" } });
    await expect(invoke("api_call", { action: "me", payload: {} })).rejects.toThrow("account_suspended");
  });
});
