import { AuthSessionMissingError, createClient } from "@supabase/supabase-js";
import { describe, expect, it, vi } from "vitest";
import { checkedQrImage } from "../security/qr-image";
import { verificationFailure } from "../security/verification-failure";
import { accessToken, BACKEND, BACKEND_URL, reply } from "../testing/fake-auth-backend";
import { MemoryStorage } from "../testing/memory-storage";
import { browserFactorCommands, NO_CLIENT_FOR_SECURITY, UNEXPECTED_CHALLENGE, UNEXPECTED_ENROLLMENT, UNEXPECTED_FACTORS } from "./browser-factors";

const FACTOR = "0b0c6f0e-8d7a-4c39-9f59-2f3b7c1d2e4a";
const SVG = "<svg xmlns=\"http://www.w3.org/2000/svg\"><rect width=\"1\" height=\"1\"/></svg>";

const user = (factors: unknown) => ({
  id: "user-1", aud: "authenticated", role: "authenticated", app_metadata: {}, user_metadata: {}, created_at: "2026-01-01T00:00:00Z", factors,
});

type Routes = Record<string, () => Response>;

/** A signed-in backend client over routes keyed "METHOD /path"; what is not listed answers as a healthy backend. */
async function signedIn(routes: Routes = {}) {
  const seen: string[] = [];
  const defaults: Routes = {
    "GET /auth/v1/user": () => reply(200, user([
      { id: FACTOR, friendly_name: "Phone", factor_type: "totp", status: "verified" },
      { id: "b5a1d2c3-0000-4000-8000-000000000001", factor_type: "totp", status: "unverified" },
      { id: "b5a1d2c3-0000-4000-8000-000000000002", friendly_name: "SMS", factor_type: "phone", status: "verified" },
    ])),
    "POST /auth/v1/factors": () => reply(200, { id: FACTOR, type: "totp", friendly_name: "Laptop", totp: { qr_code: SVG, secret: "JBSWY3DP", uri: "otpauth://" } }),
    [`POST /auth/v1/factors/${FACTOR}/challenge`]: () => reply(200, { id: "c0ffee00-0000-4000-8000-000000000000", type: "totp", expires_at: 1_900_000_000 }),
    [`POST /auth/v1/factors/${FACTOR}/verify`]: () => reply(200, {
      access_token: accessToken("user-1", "sess-1", 3600, 2), refresh_token: "r2", token_type: "bearer", expires_in: 3600, user: user([]),
    }),
    [`DELETE /auth/v1/factors/${FACTOR}`]: () => reply(200, { id: FACTOR }),
    "POST /auth/v1/token": () => reply(200, {
      access_token: accessToken("user-1", "sess-1", 3600, 3), refresh_token: "r3", token_type: "bearer", expires_in: 3600, user: user([]),
    }),
  };
  const all = { ...defaults, ...routes };
  const client = createClient(BACKEND_URL, BACKEND.key, {
    auth: { storage: new MemoryStorage(), persistSession: true, autoRefreshToken: false, detectSessionInUrl: false, flowType: "pkce" },
    global: {
      fetch: async (input, init) => {
        const url = new URL(String(input));
        const route = `${init?.method ?? "GET"} ${url.pathname}`;
        seen.push(route);
        return (all[route] ?? (() => reply(404, { error_code: "not_found" })))();
      },
    },
  });
  await client.auth.setSession({ access_token: accessToken("user-1", "sess-1"), refresh_token: "r1" });
  seen.length = 0;
  return { commands: browserFactorCommands(() => client), seen, client };
}

describe("browser factor commands", () => {
  it("list the TOTP factors in the native reply shape, anything unverified counting as unverified", async () => {
    const { commands } = await signedIn();
    expect(await commands.mfaList()).toEqual({
      factors: [
        { id: FACTOR, friendly_name: "Phone", factor_type: "totp", status: "verified" },
        { id: "b5a1d2c3-0000-4000-8000-000000000001", friendly_name: null, factor_type: "totp", status: "unverified" },
      ],
    });
  });

  it("enrol with a QR image the security section accepts and the setup key", async () => {
    const { commands, seen } = await signedIn();
    const enrolled = (await commands.mfaEnroll("Laptop")) as { id: string; totp: { qr_code: string; secret: string } };
    expect(seen).toEqual(["POST /auth/v1/factors"]);
    expect(enrolled).toMatchObject({ id: FACTOR, totp: { secret: "JBSWY3DP" } });
    expect(checkedQrImage(enrolled.totp.qr_code)).toBe(`data:image/svg+xml;utf8,${encodeURIComponent(SVG)}`);
  });

  it("challenge and verify, removing a factor and then renewing the session", async () => {
    const { commands, seen } = await signedIn();
    expect(await commands.mfaChallenge(FACTOR)).toEqual({ expires_at: 1_900_000_000, id: "c0ffee00-0000-4000-8000-000000000000" });
    await expect(commands.mfaVerify(FACTOR, "c0ffee00-0000-4000-8000-000000000000", "123456")).resolves.toBeNull();
    seen.length = 0;
    expect(await commands.mfaUnenroll(FACTOR)).toEqual({ removed: true });
    expect(seen).toEqual([`DELETE /auth/v1/factors/${FACTOR}`, "POST /auth/v1/token"]);
  });

  it.each<[string, Routes, (commands: ReturnType<typeof browserFactorCommands>) => Promise<unknown>, string]>([
    ["an enrolment without TOTP data", { "POST /auth/v1/factors": () => reply(200, { id: FACTOR, type: "totp" }) },
      (c) => c.mfaEnroll("Laptop"), UNEXPECTED_ENROLLMENT],
    ["a challenge without an expiry", { [`POST /auth/v1/factors/${FACTOR}/challenge`]: () => reply(200, { id: "c0ffee00-0000-4000-8000-000000000000" }) },
      (c) => c.mfaChallenge(FACTOR), UNEXPECTED_CHALLENGE],
    ["a name in use", { "POST /auth/v1/factors": () => reply(422, { error_code: "mfa_factor_name_conflict", msg: "name taken" }) },
      (c) => c.mfaEnroll("Laptop"), "mfa_factor_name_conflict"],
    ["an enrolment needing a stronger session", { "POST /auth/v1/factors": () => reply(403, { error_code: "insufficient_aal", msg: "AAL2 required" }) },
      (c) => c.mfaEnroll("Laptop"), "insufficient_aal"],
    ["a refused session", { [`POST /auth/v1/factors/${FACTOR}/challenge`]: () => reply(401, { error_code: "bad_jwt", msg: "bad" }) },
      (c) => c.mfaChallenge(FACTOR), "Session changed. Please retry."],
    ["a busy service", { [`POST /auth/v1/factors/${FACTOR}/challenge`]: () => reply(429, { error_code: "over_request_rate_limit", msg: "slow down" }) },
      (c) => c.mfaChallenge(FACTOR), "Sign-in service is temporarily unavailable. Please retry."],
    ["a failing service", { [`DELETE /auth/v1/factors/${FACTOR}`]: () => reply(503, { msg: "down" }) },
      (c) => c.mfaUnenroll(FACTOR), "Sign-in service is temporarily unavailable. Please retry."],
    ["a factor gone", { [`POST /auth/v1/factors/${FACTOR}/challenge`]: () => reply(404, { error_code: "mfa_factor_not_found", msg: "gone" }) },
      (c) => c.mfaChallenge(FACTOR), "mfa_factor_not_found"],
    ["an unknown refusal", { [`DELETE /auth/v1/factors/${FACTOR}`]: () => reply(400, { error_code: "validation_failed", msg: "no" }) },
      (c) => c.mfaUnenroll(FACTOR), "The sign-in service could not complete this request. Please retry."],
    ["a lost connection", { [`POST /auth/v1/factors/${FACTOR}/challenge`]: () => { throw new TypeError("Failed to fetch"); } },
      (c) => c.mfaChallenge(FACTOR), "Failed to fetch"],
    ["a saving retry, which only the application has", {}, (c) => c.mfaRetryPersistence(), "Request failed."],
  ])("fail on %s with the native text", async (_name, routes, run, text) => {
    const { commands } = await signedIn(routes);
    await expect(run(commands)).rejects.toThrow(text);
  });

  it.each<[string, () => Response, string]>([
    ["a wrong code", () => reply(422, { error_code: "mfa_verification_failed", msg: "Invalid TOTP code entered" }), "invalid_code"],
    ["a wrong code without a code name", () => reply(422, { msg: "Invalid TOTP code entered" }), "invalid_code"],
    ["an expired challenge", () => reply(422, { error_code: "mfa_challenge_expired", msg: "expired" }), "expired"],
    ["a failing service", () => reply(500, { msg: "down" }), "retry"],
  ])("verification refused for %s reads as %s", async (_name, answer, reason) => {
    const { commands } = await signedIn({ [`POST /auth/v1/factors/${FACTOR}/verify`]: answer });
    const failure = await commands.mfaVerify(FACTOR, "c0ffee00-0000-4000-8000-000000000000", "123456").catch((error: unknown) => error);
    expect(verificationFailure(failure)).toMatchObject({ ok: false, reason });
  });

  it.each<[string, Routes, boolean, object]>([
    ["a refused session", { "POST /auth/v1/token": () => reply(401, { error_code: "bad_jwt", msg: "bad" }) }, false, { removed: true }],
    ["a refused refresh token", { "POST /auth/v1/token": () => reply(400, { error_code: "refresh_token_not_found", msg: "gone" }) }, false, { removed: true }],
    ["a session gone meanwhile", {}, true, { removed: true, session_error: "Sign in to continue." }],
  ])("a removal whose session renewal meets %s is done", async (_name, routes, sessionGone, removed) => {
    const { commands, client, seen } = await signedIn(routes);
    if (sessionGone) vi.spyOn(client.auth, "refreshSession").mockResolvedValue({ data: { user: null, session: null }, error: new AuthSessionMissingError() });
    expect(await commands.mfaUnenroll(FACTOR)).toEqual(removed);
    expect(seen[0]).toBe(`DELETE /auth/v1/factors/${FACTOR}`);
  });

  it("refuse a factor list without its list of all factors", async () => {
    const client = { auth: { mfa: { listFactors: async () => ({ data: { totp: [] }, error: null }) }, getSession: async () => ({ data: { session: {} }, error: null }) } };
    await expect(browserFactorCommands(() => client as never).mfaList()).rejects.toThrow(UNEXPECTED_FACTORS);
  });

  it("without a session ask the person to sign in", async () => {
    const client = createClient(BACKEND_URL, BACKEND.key, {
      auth: { storage: new MemoryStorage(), persistSession: true, autoRefreshToken: false, detectSessionInUrl: false },
      global: { fetch: async () => reply(500, {}) },
    });
    await expect(browserFactorCommands(() => client).mfaChallenge(FACTOR)).rejects.toThrow("Sign in to continue.");
  });

  it("without a backend client ask for a project", async () => {
    const commands = browserFactorCommands(() => null);
    for (const run of [() => commands.mfaList(), () => commands.mfaEnroll("x"), () => commands.mfaRetryPersistence()]) {
      await expect(run()).rejects.toThrow(NO_CLIENT_FOR_SECURITY);
    }
  });

});
