// The native side's requests toward the authentication service and the readings of their replies,
// as desktop/account/factors does them, sent to the in-process stand-in: the texts and codes are
// the ones the bridge answers.
import { standInFetch } from "./stand-in";

export const TEXT = {
  generic: "The operation could not be completed.",
  sessionChanged: "Session changed. Please retry.",
  signInToContinue: "Sign in to continue.",
  unavailable: "Sign-in service is temporarily unavailable. Please retry.",
  incomplete: "Sign-in service returned incomplete credentials. Please retry.",
  unexpected: "The sign-in service returned an unexpected response.",
  tooLarge: "The sign-in service returned an unexpectedly large response.",
  invalid: "The sign-in service returned an invalid response. Please retry.",
  refused: "The sign-in service could not complete this request. Please retry.",
  serviceUnavailable: "Service unavailable.",
  keyringSaveFailed: "Could not save the session in the keyring.",
  enterName: "Enter a name for the authenticator.",
  nameTooLong: "The authenticator name is too long.",
  invalidFactorId: "Invalid factor identifier.",
  enterCode: "Enter the six-digit code from your authenticator.",
} as const;

/** A command's failure: the text (or code) the bridge answers. */
export class CommandFailure extends Error {}

export const fail = (text: string): never => {
  throw new CommandFailure(text);
};

export interface Transport {
  baseUrl: string;
  publishableKey: string;
  /** Resolves when a request's time-out of `ms` has passed, unless `done` aborts first. */
  timeout(ms: number, done: AbortSignal): Promise<void>;
}

export interface Reply {
  status: number;
  /** The parsed body; null for an empty one. */
  body: unknown;
  bytes: number;
}

const kAuthTimeoutMs = 10_000;
const kAuthReplyCap = 65_536;
const kMaxNameBytes = 200;
const kMaxClaimsBytes = 65_536;
const kMaxTokenBytes = 16_384;
const kMaxErrorScalars = 300;

const utf8Bytes = (text: string) => new TextEncoder().encode(text).length;

/** One request; its body read whole. Rejects with a CommandFailure of `generic` on any transport failure. */
export async function send(transport: Transport, request: { method: string; path: string; token?: string; body?: unknown; timeoutMs?: number }): Promise<{ status: number; text: string }> {
  const abort = new AbortController();
  if (request.timeoutMs !== undefined) void transport.timeout(request.timeoutMs, abort.signal).then(() => abort.abort());
  const headers: Record<string, string> = { apikey: transport.publishableKey };
  if (request.token !== undefined) headers.Authorization = `Bearer ${request.token}`;
  if (request.method === "POST") headers["Content-Type"] = "application/json";
  try {
    const response = await standInFetch(transport.baseUrl + request.path, {
      method: request.method, headers, signal: abort.signal,
      ...(request.method === "POST" ? { body: JSON.stringify(request.body ?? {}) } : {}),
    });
    return { status: response.status, text: await response.text() };
  } catch {
    return fail(TEXT.generic);
  } finally {
    abort.abort();
  }
}

/** `send_auth_request`: 10 s, a 3xx refused unread, a 65,536-byte cap, the body as JSON. */
export async function sendAuth(transport: Transport, method: string, path: string, token: string, body?: unknown): Promise<Reply> {
  const { status, text } = await send(transport, { method, path, token, body, timeoutMs: kAuthTimeoutMs });
  if (status >= 300 && status <= 399) fail(TEXT.unexpected);
  const bytes = utf8Bytes(text);
  if (bytes > kAuthReplyCap) fail(TEXT.tooLarge);
  if (text === "") return { status, body: null, bytes };
  try {
    return { status, body: JSON.parse(text) as unknown, bytes };
  } catch {
    return fail(TEXT.generic);
  }
}

const textMember = (body: unknown, name: string): string | undefined => {
  const value = isObject(body) ? body[name] : undefined;
  return typeof value === "string" ? value : undefined;
};

export const isObject = (value: unknown): value is Record<string, unknown> =>
  typeof value === "object" && value !== null && !Array.isArray(value);

/** `map_auth_response_error`. */
export function authError(status: number, body: unknown): string {
  const code = textMember(body, "error_code");
  if (code === "mfa_factor_name_conflict" || code === "insufficient_aal") return code;
  if (status === 401 || status === 403) return TEXT.sessionChanged;
  if (status === 408 || status === 429 || (status >= 500 && status <= 599)) return TEXT.unavailable;
  const listed = ["mfa_factor_not_found", "mfa_challenge_expired", "mfa_verification_failed", "mfa_ip_address_mismatch", "mfa_verification_rejected", "too_many_enrolled_mfa_factors"];
  if (code !== undefined && listed.includes(code)) return code;
  return TEXT.refused;
}

/** The body of a 2xx reply, else the mapped error. */
export async function sendAuthForSuccess(transport: Transport, method: string, path: string, token: string, body?: unknown): Promise<unknown> {
  const reply = await sendAuth(transport, method, path, token, body);
  if (reply.status < 200 || reply.status > 299) fail(authError(reply.status, reply.body));
  return reply.body;
}

/** The action error text: the reply's "error" cut to 300 characters, else "Service unavailable.". */
export function actionErrorText(body: unknown): string {
  const error = textMember(body, "error");
  return error === undefined ? TEXT.serviceUnavailable : [...error].slice(0, kMaxErrorScalars).join("");
}

const kUuid = /^[0-9a-f]{8}-?[0-9a-f]{4}-?[0-9a-f]{4}-?[0-9a-f]{4}-?[0-9a-f]{12}$/i;

/** A UUID in any usual text form, in hyphenated lower case; null when it is none. */
export function parseUuid(text: string): string | null {
  let inner = text;
  if (/^urn:uuid:/i.test(inner)) inner = inner.slice("urn:uuid:".length);
  else if (inner.startsWith("{") && inner.endsWith("}")) inner = inner.slice(1, -1);
  const hyphens = (inner.match(/-/g) ?? []).length;
  if (!kUuid.test(inner) || (hyphens !== 0 && hyphens !== 4)) return null;
  const hex = inner.replace(/-/g, "").toLowerCase();
  return `${hex.slice(0, 8)}-${hex.slice(8, 12)}-${hex.slice(12, 16)}-${hex.slice(16, 20)}-${hex.slice(20)}`;
}

/** UUID member reading. */
export function uuidMember(value: unknown, name: string): string {
  const text = textMember(value, name);
  if (text === undefined || text === "" || utf8Bytes(text) > 64) return fail(TEXT.invalid);
  return parseUuid(text) ?? fail(TEXT.invalid);
}

/** Token member reading. */
export function tokenMember(value: unknown, name: string): string {
  const text = textMember(value, name);
  if (text === undefined || text === "" || utf8Bytes(text) > kMaxTokenBytes) return fail(TEXT.incomplete);
  return text;
}

/** The lifetime a token reply gives: "expires_in" up to a day, else an hour. */
export function tokenLifetime(reply: unknown): number {
  const given = isObject(reply) ? reply.expires_in : undefined;
  return typeof given === "number" && Number.isSafeInteger(given) && given >= 0 ? Math.min(given, 86_400) : 3600;
}

/** `parse_token_claims`. */
export function tokenClaims(token: string): unknown {
  const first = token.indexOf(".");
  if (first < 0) return fail(TEXT.invalid);
  const middle = token.slice(first + 1).split(".")[0];
  if (!/^[A-Za-z0-9_-]*$/.test(middle)) return fail(TEXT.invalid);
  const bytes = Buffer.from(middle, "base64url");
  if (bytes.length > kMaxClaimsBytes) return fail(TEXT.invalid);
  try {
    return JSON.parse(bytes.toString("utf8")) as unknown;
  } catch {
    return fail(TEXT.invalid);
  }
}

export interface FactorRecord {
  factor_type: "totp";
  friendly_name: string | null;
  id: string;
  status: "verified" | "unverified";
}

/** The user record read as `fetch_factors` reads it: the user id and the TOTP factors. */
export function readUserRecord(user: unknown): { userId: string; factors: FactorRecord[] } {
  const userId = uuidMember(user, "id");
  const listed = isObject(user) ? user.factors : undefined;
  if (listed === undefined || listed === null) return { userId, factors: [] };
  if (!Array.isArray(listed)) return fail(TEXT.invalid);
  const factors = listed.filter((element) => isObject(element) && element.factor_type === "totp").map((element: Record<string, unknown>) => {
    const id = uuidMember(element, "id");
    const { status, friendly_name: name } = element;
    if (status !== "verified" && status !== "unverified") return fail(TEXT.invalid);
    if (name !== undefined && name !== null && (typeof name !== "string" || name === "" || utf8Bytes(name) > kMaxNameBytes)) return fail(TEXT.invalid);
    return { factor_type: "totp" as const, friendly_name: (name as string | undefined) ?? null, id, status: status as FactorRecord["status"] };
  });
  return { userId, factors };
}

export const nameBytes = utf8Bytes;
export const MAX_NAME_BYTES = kMaxNameBytes;
