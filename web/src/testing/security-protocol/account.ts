// The account a generated sequence starts from, on the in-process stand-in: its native side
// (signed in, with a keyring that can fail) and a second session that changes its factors.
import { nativeAccount } from "../native-account";
import { tokenClaims } from "../native-requests";
import { control, createSession, factorCode, STAND_IN_KEY, STAND_IN_ORIGIN, standInFetch } from "../stand-in";
import { findAccount } from "../../../../testing/backend/tokens.mjs";
import type { Start } from "./steps";
import type { Account } from "./world";

const never = () => new Promise<void>(() => undefined);

export async function startAccount(start: Start): Promise<Account> {
  // A reset leaves the service's clock following Date, which the tests fake: one clock for both.
  await control("reset");
  let session = await createSession({ label: "orvane on Linux" });
  const userId = session.user_id;
  const names = start === "eligible" ? [] : start === "two trusted" ? ["Phone", "Tablet"] : ["Phone"];
  // Verified outside the set-up protocol, as a migration would leave them: trusted.
  for (const name of names) await control("factors", { user_id: userId, friendly_name: name, verified: true });
  // Time-outs and pauses of the native side wait on the page's clock, which moves only when told.
  const native = nativeAccount({ timeout: never, pause: () => Promise.resolve() });
  await native.signIn(session);

  const second = await createSession({ user_id: userId, aal: "aal2", label: "orvane on another computer" });
  let secondToken = second.access_token;
  const asSecond = async (method: string, path: string, body?: unknown) => {
    const response = await standInFetch(`${STAND_IN_ORIGIN}${path}`, {
      method,
      headers: { apikey: STAND_IN_KEY, Authorization: `Bearer ${secondToken}`, ...(body === undefined ? {} : { "Content-Type": "application/json" }) },
      ...(body === undefined ? {} : { body: JSON.stringify(body) }),
    });
    return response.json() as Promise<Record<string, unknown>>;
  };
  const action = (name: string, payload: Record<string, unknown>) => asSecond("POST", "/functions/v1/api", { action: name, payload });
  const verify = async (factorId: string) => {
    const challenge = await asSecond("POST", `/auth/v1/factors/${factorId}/challenge`, {});
    const tokens = await asSecond("POST", `/auth/v1/factors/${factorId}/verify`, { challenge_id: challenge.id, code: await factorCode(factorId) });
    secondToken = String(tokens.access_token);
  };
  if (start === "one trusted, one unconfirmed") {
    // A backup set up on the other computer, cancelled after its code was accepted: verified, never trusted.
    const phone = findAccount(userId)!.factors[0].id;
    await verify(phone);
    const begun = await action("mfa_trust_begin", { request_id: crypto.randomUUID() });
    const laptop = await asSecond("POST", "/auth/v1/factors", { factor_type: "totp", friendly_name: "Laptop" });
    await action("mfa_trust_bind", { request_id: crypto.randomUUID(), authorization_id: begun.authorization_id, factor_id: laptop.id });
    await verify(String(laptop.id));
    await action("mfa_trust_cancel", { request_id: crypto.randomUUID(), authorization_id: begun.authorization_id });
  }

  return {
    native: {
      handle: (command, args) => native.handle(command, args) ?? Promise.resolve({ error: `Command ${command} not found` }),
      keyringFails: (fails) => {
        native.keyring.fails = fails;
      },
      endSession: async () => {
        await control("session/revoke", { session_id: session.session_id });
        await native.signOut();
      },
    },
    userId,
    sessionId: () => {
      const held = native.session;
      return held === null ? session.session_id : String((tokenClaims(held.accessToken) as { session_id: string }).session_id);
    },
    signedOut: () => native.session === null,
    signIn: async () => {
      session = await createSession({ user_id: userId, label: "orvane on Linux" });
      await native.signIn(session);
    },
    code: factorCode,
    second: {
      removeFactor: async (factorId) => {
        await asSecond("DELETE", `/auth/v1/factors/${factorId}`);
      },
      addVerifiedFactor: async (name) => {
        await control("factors", { user_id: userId, friendly_name: name, verified: true });
      },
      cancelPending: async () => {
        const trust = await action("mfa_trust_status", { request_id: crypto.randomUUID() });
        const pending = trust.pending as { state?: string; authorization_id?: string } | null | undefined;
        if (pending?.authorization_id && (pending.state === "awaiting_provider" || pending.state === "bound")) {
          await action("mfa_trust_cancel", { request_id: crypto.randomUUID(), authorization_id: pending.authorization_id });
        }
      },
    },
  };
}
