// The native account in desktop mode, for page tests on the mock bridge: it holds the signed-in
// session's tokens and answers the factor commands and `api_call` as desktop/account does, with
// the requests the native side sends, to the in-process stand-in. The keyring is a flag: while
// `keyring.fails`, saving a session fails, so that a verification answers "mfa_persistence_pending"
// and the session stays current with its save pending.
//
// Not modelled: the payment-link rules of "checkout" and "payout_onboard" beyond the session
// check and a text "url"; what ending a session's use stops (delivery, the placement); the
// offers gate (the mock's app is supported); the token exchange's own time-out (the HTTP
// client's, not the native side's).
import { ACTIONS } from "../client/actions";
import type { MockReply } from "./mock-bridge";
import {
  actionErrorText, CommandFailure, fail, isObject, MAX_NAME_BYTES, nameBytes, parseUuid, readUserRecord, send, sendAuth, sendAuthForSuccess,
  TEXT, tokenClaims, tokenLifetime, tokenMember, uuidMember, type Transport,
} from "./native-requests";
import { securityStatusAllowsRemoval } from "./security-status-check";
import { STAND_IN_KEY, STAND_IN_ORIGIN, standInNow, type StandInSession } from "./stand-in";

export interface NativeSession {
  accessToken: string;
  refreshToken: string;
  /** Whole seconds on the stand-in's clock. */
  expiresAt: number;
}

interface Stamp {
  token: string;
  generation: number;
}

export interface NativeAccountOptions {
  baseUrl?: string;
  publishableKey?: string;
  /** A request's time-out (10 s for the factor requests, 15 s or 75 s for an action); real time by default. */
  timeout?: Transport["timeout"];
  /** The pause between the confirmations of new tokens (500 ms); real time by default. */
  pause?: (ms: number) => Promise<void>;
}

const kRefreshMarginSeconds = 60;
const kPayloadLimit = 3_000_000;
const kLongActions = new Set(["checkout", "payout_refresh", "payout_onboard", "refund_request"]);
const kBoundActions = new Set(["sessions_page", "policy_status", "policy_accept", "security_status", "sign_out_others",
  "mfa_trust_begin", "mfa_trust_bind", "mfa_trust_commit", "mfa_trust_status", "mfa_trust_cancel"]);
const failureIsBound = (action: string) => kBoundActions.has(action) && action !== "policy_status" && action !== "policy_accept";

const realTimeout: Transport["timeout"] = (ms, done) => new Promise((resolve) => {
  const timer = setTimeout(resolve, ms);
  done.addEventListener("abort", () => clearTimeout(timer), { once: true });
});

function argumentText(command: string, args: Record<string, unknown>, name: string): string {
  const value = args[name];
  if (typeof value !== "string") fail(`Invalid argument "${name}" for command "${command}": expected a string.`);
  return value as string;
}

export function nativeAccount(options: NativeAccountOptions = {}) {
  const transport: Transport = { baseUrl: options.baseUrl ?? STAND_IN_ORIGIN, publishableKey: options.publishableKey ?? STAND_IN_KEY, timeout: options.timeout ?? realTimeout };
  const pause = options.pause ?? ((ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms)));
  const keyring = { fails: false, saved: null as NativeSession | null };
  const cache = { session: null as NativeSession | null, generation: 0, pendingSave: false };

  // The SessionCache lock: asynchronous, one holder at a time, in the order asked.
  let lockTail = Promise.resolve();
  async function locked<T>(run: () => Promise<T>): Promise<T> {
    const before = lockTail;
    let release!: () => void;
    lockTail = new Promise((resolve) => (release = resolve));
    await before;
    try {
      return await run();
    } finally {
      release();
    }
  }

  function flushPendingSave(failure: string): void {
    if (!cache.pendingSave) return;
    if (cache.session) {
      if (keyring.fails) fail(failure);
      keyring.saved = { ...cache.session };
    }
    cache.pendingSave = false;
  }

  async function newSession(reply: unknown): Promise<NativeSession> {
    const accessToken = tokenMember(reply, "access_token");
    const refreshToken = tokenMember(reply, "refresh_token");
    return { accessToken, refreshToken, expiresAt: (await standInNow()) + tokenLifetime(reply) };
  }

  async function exchangeRefreshToken(): Promise<Stamp> {
    const { status, text } = await send(transport, { method: "POST", path: "/auth/v1/token?grant_type=refresh_token", body: { refresh_token: cache.session!.refreshToken } });
    if (status >= 200 && status <= 299) {
      let reply: unknown;
      try {
        reply = JSON.parse(text);
      } catch {
        return fail(TEXT.generic);
      }
      cache.session = await newSession(reply);
      cache.pendingSave = true;
      flushPendingSave(TEXT.keyringSaveFailed);
      return { token: cache.session.accessToken, generation: cache.generation };
    }
    if (status === 400 || status === 401 || status === 403) return fail("invalid_session");
    return fail(TEXT.unavailable);
  }

  /** `refresh_session`: the token to use, exchanged when it has a minute or less left or was just rejected. */
  const refreshSession = (rejected?: Stamp) => locked(async () => {
    if (rejected && (!cache.session || cache.generation !== rejected.generation)) fail(TEXT.sessionChanged);
    flushPendingSave(TEXT.keyringSaveFailed);
    const current = cache.session ?? fail(TEXT.signInToContinue);
    const rejectedCurrent = rejected?.token === current.accessToken;
    const expiring = current.expiresAt <= (await standInNow()) + kRefreshMarginSeconds;
    if (!rejectedCurrent && !expiring) return { token: current.accessToken, generation: cache.generation };
    return exchangeRefreshToken();
  });

  const checkUnchanged = (stamp: Stamp) => locked(async () => {
    if (!cache.session || cache.generation !== stamp.generation || cache.session.accessToken !== stamp.token) fail(TEXT.sessionChanged);
  });

  const sameSession = (stamp: Stamp) => locked(async () => cache.session !== null && cache.generation === stamp.generation);

  // The session's use ends when the rejected token is still the current one.
  const invalidate = (stamp: Stamp) => locked(async () => cache.session !== null && cache.generation === stamp.generation && cache.session.accessToken === stamp.token);

  const fetchFactors = async (token: string) => readUserRecord(await sendAuthForSuccess(transport, "GET", "/auth/v1/user", token));

  async function startFactorCommand(factorId: string) {
    const id = parseUuid(factorId) ?? fail(TEXT.invalidFactorId);
    const stamp = await refreshSession();
    return { id, stamp, list: await fetchFactors(stamp.token) };
  }

  async function mfaList() {
    const stamp = await refreshSession();
    const { factors } = await fetchFactors(stamp.token);
    await checkUnchanged(stamp);
    return { factors };
  }

  async function mfaEnroll(friendlyName: string) {
    const name = friendlyName.trim();
    if (name === "") fail(TEXT.enterName);
    if (nameBytes(name) > MAX_NAME_BYTES) fail(TEXT.nameTooLong);
    const stamp = await refreshSession();
    const reply = await sendAuthForSuccess(transport, "POST", "/auth/v1/factors", stamp.token, { factor_type: "totp", friendly_name: name });
    if (!isObject(reply) || reply.type !== "totp") fail(TEXT.invalid);
    const id = uuidMember(reply, "id");
    const totp = (reply as Record<string, unknown>).totp;
    const text = (value: unknown, max: number) => typeof value === "string" && value !== "" && nameBytes(value) <= max;
    if (!isObject(totp) || !text(totp.qr_code, 65_536) || !text(totp.secret, 1024)) fail(TEXT.invalid);
    await checkUnchanged(stamp);
    const { qr_code, secret } = totp as { qr_code: string; secret: string };
    return { id, totp: { qr_code, secret } };
  }

  async function mfaChallenge(factorId: string) {
    const { id, stamp, list } = await startFactorCommand(factorId);
    if (!list.factors.some((factor) => factor.id === id)) fail("mfa_factor_not_found");
    const reply = await sendAuthForSuccess(transport, "POST", `/auth/v1/factors/${id}/challenge`, stamp.token, {});
    const challengeId = uuidMember(reply, "id");
    const expiresAt = (reply as Record<string, unknown>).expires_at;
    const now = await standInNow();
    if (typeof expiresAt !== "number" || !Number.isSafeInteger(expiresAt) || expiresAt <= now || expiresAt > now + 86_400) fail(TEXT.invalid);
    await checkUnchanged(stamp);
    return { expires_at: expiresAt, id: challengeId };
  }

  // The new tokens work: the service gives the same person's record for them.
  async function confirmNewToken(token: string, userId: string): Promise<void> {
    for (let attempt = 0; attempt < 3; attempt += 1) {
      if (attempt > 0) await pause(500);
      let reply;
      try {
        reply = await sendAuth(transport, "GET", "/auth/v1/user", token);
      } catch (error) {
        if (error instanceof CommandFailure) continue;
        throw error;
      }
      if (reply.status === 401 || reply.status === 403) fail("mfa_reauthentication_required");
      if (reply.status < 200 || reply.status > 299) continue;
      if (uuidMember(reply.body, "id") !== userId) fail("mfa_reauthentication_required");
      return;
    }
    fail("mfa_reauthentication_required");
  }

  function checkNewToken(token: string, userId: string, sessionId: string): void {
    const claims = tokenClaims(token);
    let sub: string | null;
    try {
      sub = uuidMember(claims, "sub");
    } catch {
      sub = null;
    }
    if (sub !== userId) fail("mfa_reauthentication_required");
    if (uuidMember(claims, "session_id") !== sessionId) fail("mfa_reauthentication_required");
    if (!isObject(claims) || claims.aal !== "aal2") fail("mfa_reauthentication_required");
  }

  async function mfaVerify(factorId: string, challengeId: string, code: string) {
    const factor = parseUuid(factorId);
    const challenge = parseUuid(challengeId);
    if (factor === null || challenge === null) fail(TEXT.invalidFactorId);
    if (!/^[0-9]{6}$/.test(code)) fail(TEXT.enterCode);
    const stamp = await refreshSession();
    // Held to the end: nothing changes the session between the verification and its storing.
    return locked(async () => {
      if (!cache.session || cache.generation !== stamp.generation) fail(TEXT.sessionChanged);
      const current = cache.session!.accessToken;
      const claims = tokenClaims(current);
      const sessionId = uuidMember(claims, "session_id");
      const list = await fetchFactors(current);
      if (uuidMember(claims, "sub") !== list.userId) fail(TEXT.sessionChanged);
      if (!list.factors.some((listed) => listed.id === factor)) fail("mfa_factor_not_found");
      const tokens = await sendAuthForSuccess(transport, "POST", `/auth/v1/factors/${factor}/verify`, current, { challenge_id: challenge, code });
      const upgraded = await newSession(tokens);
      checkNewToken(upgraded.accessToken, list.userId, sessionId);
      await confirmNewToken(upgraded.accessToken, list.userId);
      cache.session = upgraded;
      cache.pendingSave = true;
      flushPendingSave("mfa_persistence_pending");
      return { verified: true };
    });
  }

  async function requireFreshVerification(stamp: Stamp): Promise<void> {
    const reply = await sendAuth(transport, "POST", "/functions/v1/api", stamp.token, { action: "security_status", payload: {} });
    await checkUnchanged(stamp);
    if (reply.status === 401 || reply.status === 403) fail(TEXT.sessionChanged);
    if (reply.status < 200 || reply.status > 299) fail(actionErrorText(reply.body));
    if (!securityStatusAllowsRemoval(reply.body, await standInNow())) fail("mfa_fresh_verification_required");
  }

  async function mfaUnenroll(factorId: string) {
    const { id, stamp, list } = await startFactorCommand(factorId);
    const listed = list.factors.find((factor) => factor.id === id) ?? fail("mfa_factor_not_found");
    // An unverified factor is an unfinished enrolment: removing it needs no fresh verification.
    const verified = listed.status === "verified";
    if (verified) await requireFreshVerification(stamp);
    await checkUnchanged(stamp);
    await sendAuthForSuccess(transport, "DELETE", `/auth/v1/factors/${id}`, stamp.token);
    const current = await locked(async () => (cache.session && cache.generation === stamp.generation ? { token: cache.session.accessToken, generation: stamp.generation } : null));
    // The tokens still carry the removed factor's assurance: exchange them now.
    if (current && verified) await refreshSession(current);
    return { removed: true };
  }

  const mfaRetryPersistence = () => locked(async () => {
    if (!cache.session) fail(TEXT.signInToContinue);
    flushPendingSave("mfa_persistence_pending");
    return { persisted: true };
  });

  async function errorReplyText(action: string, reply: unknown, stamp: Stamp): Promise<string> {
    const code = isObject(reply) && typeof reply.error === "string" ? reply.error : undefined;
    if ((code === "account_closure_requested" || code === "account_suspended") && !(await invalidate(stamp))) return TEXT.sessionChanged;
    if ((code === "mfa_required" || failureIsBound(action)) && !(await sameSession(stamp))) return TEXT.sessionChanged;
    return code === undefined ? TEXT.serviceUnavailable : actionErrorText(reply);
  }

  async function callBackendAction(action: string, payload: unknown) {
    let stamp = await refreshSession();
    const timeoutMs = kLongActions.has(action) ? 75_000 : 15_000;
    for (let resent = false; ; resent = true) {
      let sent: { status: number; text: string } | null;
      try {
        sent = await send(transport, { method: "POST", path: "/functions/v1/api", token: stamp.token, body: { action, payload }, timeoutMs });
      } catch (error) {
        if (!(error instanceof CommandFailure)) throw error;
        sent = null;
      }
      if (sent?.status === 401) {
        if (resent) fail((await invalidate(stamp)) ? "invalid_session" : TEXT.sessionChanged);
        const renewed = await refreshSession(stamp);
        // Signing the other sessions out is never sent twice: the person retries it.
        if (action === "sign_out_others") fail(TEXT.sessionChanged);
        stamp = renewed;
        continue;
      }
      let reply: unknown;
      try {
        if (sent === null) throw new Error("no reply");
        reply = JSON.parse(sent.text);
      } catch {
        return fail(failureIsBound(action) && !(await sameSession(stamp)) ? TEXT.sessionChanged : TEXT.generic);
      }
      if (sent.status < 200 || sent.status > 299) return fail(await errorReplyText(action, reply, stamp));
      if (kBoundActions.has(action) || action === "checkout" || action === "payout_onboard") {
        if (!(await sameSession(stamp))) fail(TEXT.sessionChanged);
      }
      if ((action === "checkout" || action === "payout_onboard") && !(isObject(reply) && typeof reply.url === "string")) fail("Invalid payment link.");
      return reply;
    }
  }

  async function apiCall(args: Record<string, unknown>) {
    const action = argumentText("api_call", args, "action");
    if (!("payload" in args)) fail('Invalid argument "payload" for command "api_call": expected a value.');
    if (!(ACTIONS as readonly string[]).includes(action)) fail("Unsupported command.");
    if (nameBytes(JSON.stringify(args.payload)) > kPayloadLimit) fail("Request too large.");
    return callBackendAction(action, args.payload);
  }

  const commands: Record<string, (args: Record<string, unknown>) => Promise<unknown>> = {
    mfa_list: () => mfaList(),
    mfa_enroll: (args) => mfaEnroll(argumentText("mfa_enroll", args, "friendlyName")),
    mfa_challenge: (args) => mfaChallenge(argumentText("mfa_challenge", args, "factorId")),
    mfa_verify: (args) => mfaVerify(argumentText("mfa_verify", args, "factorId"), argumentText("mfa_verify", args, "challengeId"), argumentText("mfa_verify", args, "code")),
    mfa_unenroll: (args) => mfaUnenroll(argumentText("mfa_unenroll", args, "factorId")),
    mfa_retry_persistence: () => mfaRetryPersistence(),
    api_call: apiCall,
  };

  return {
    keyring,
    /** The session the native side holds now (null when signed out). */
    get session(): NativeSession | null {
      return cache.session && { ...cache.session };
    },
    /** True while the current session differs from the one the keyring holds. */
    get persistencePending(): boolean {
      return cache.pendingSave;
    },
    /** Makes a stand-in session the signed-in one, saved in the keyring, as a sign-in does. */
    async signIn(session: StandInSession): Promise<void> {
      const held = { accessToken: session.access_token, refreshToken: session.refresh_token, expiresAt: session.expires_at };
      await locked(async () => {
        Object.assign(cache, { session: held, generation: cache.generation + 1, pendingSave: false });
        keyring.saved = { ...held };
      });
    },
    /** Forgets the session, as signing out does locally. */
    async signOut(): Promise<void> {
      await locked(async () => Object.assign(cache, { session: null, generation: cache.generation + 1, pendingSave: false }));
    },
    /** The bridge's answer to a command this account answers; undefined for any other command. */
    handle(command: string, args: Record<string, unknown>): Promise<MockReply> | undefined {
      const run = commands[command];
      if (!run) return undefined;
      return run(args).then((ok) => ({ ok }), (error: unknown) => {
        if (error instanceof CommandFailure) return { error: error.message };
        throw error;
      });
    },
  };
}

export type NativeAccount = ReturnType<typeof nativeAccount>;
