// The only requests a throw-away revocation client may make: refresh the captured session, read its user,
// and end it. Anything else, or a request aimed at another session, is refused before it leaves the page.
import { identityOf, sameIdentity, type SessionIdentity } from "./token-claims";

export const LEFT_AUTH_ROUTES = "Isolated logout left its required Auth routes.";
export const OPERATION_CLOSED = "The revocation operation is closed.";
export const BAD_REFRESH_BODY = "Unexpected refresh grant body.";
export const REFRESH_LEFT_SESSION = "The refresh grant left the captured original session.";
export const LOGOUT_WITHOUT_BEARER = "Logout request lacks a bearer token.";
export const LOGOUT_TARGET_CHANGED = "The revocation target changed; refusing to sign out another session.";

/** How the server answered: done, the session already gone, or anything else. */
export type LogoutOutcome = "ok" | "absent" | "other";

// What the service answers for a session it no longer has: ended (also by a sign-out elsewhere), its
// user deleted, its refresh token unknown, or a refresh token used twice, which ends the session.
const SESSION_GONE = new Set(["session_not_found", "user_not_found", "refresh_token_not_found", "refresh_token_already_used"]);

/** The reply's error code, or null when it has none or is not JSON. */
async function errorCode(response: Response): Promise<unknown> {
  try {
    const reply: unknown = await response.clone().json();
    const record = typeof reply === "object" && reply !== null ? (reply as Record<string, unknown>) : {};
    return record.error_code ?? record.code ?? null;
  } catch {
    return null;
  }
}

export async function logoutOutcome(response: Response): Promise<LogoutOutcome> {
  if (response.status === 200 || response.status === 204) return "ok";
  const code = await errorCode(response);
  return typeof code === "string" && SESSION_GONE.has(code) ? "absent" : "other";
}

export interface RevocationTarget {
  origin: string;
  refreshToken: string;
  identity: SessionIdentity;
}

export interface RevocationRequests {
  fetch: typeof fetch;
  /** The outcome of the logout request, once one was answered. */
  readonly logout: LogoutOutcome | null;
  /** True once any answer said the service no longer has the session. */
  readonly sessionGone: boolean;
  /** True once the user read refused the access token (403 "bad_jwt": by the service's clock it has expired). */
  readonly bearerRefused: boolean;
  /** Refuses every later request and aborts those still running. */
  close(): void;
}

function refreshBodyToken(body: BodyInit | null | undefined): string | null {
  if (typeof body !== "string") throw new Error(BAD_REFRESH_BODY);
  let parsed: unknown;
  try {
    parsed = JSON.parse(body);
  } catch {
    throw new Error(BAD_REFRESH_BODY);
  }
  if (typeof parsed !== "object" || parsed === null) throw new Error(BAD_REFRESH_BODY);
  const token = (parsed as Record<string, unknown>).refresh_token;
  return typeof token === "string" ? token : null;
}

function checkLogoutBearer(headers: Headers, identity: SessionIdentity): void {
  const authorization = headers.get("Authorization") ?? "";
  if (!authorization.startsWith("Bearer ") || authorization.length === "Bearer ".length) throw new Error(LOGOUT_WITHOUT_BEARER);
  if (!sameIdentity(identityOf(authorization.slice("Bearer ".length)), identity)) throw new Error(LOGOUT_TARGET_CHANGED);
}

type Route = "refresh" | "user" | "logout";

function routeOf(url: URL, method: string, origin: string): Route {
  if (url.origin === origin && url.hash === "") {
    const target = url.pathname + url.search;
    if (method === "POST" && target === "/auth/v1/token?grant_type=refresh_token") return "refresh";
    if (method === "GET" && target === "/auth/v1/user") return "user";
    if (method === "POST" && target === "/auth/v1/logout?scope=local") return "logout";
  }
  throw new Error(LEFT_AUTH_ROUTES);
}

export function revocationRequests(target: RevocationTarget, send: typeof fetch = fetch): RevocationRequests {
  const closing = new AbortController();
  let logout: LogoutOutcome | null = null;
  let sessionGone = false;
  let bearerRefused = false;

  const guarded = async (input: RequestInfo | URL, init?: RequestInit): Promise<Response> => {
    if (closing.signal.aborted) throw new Error(OPERATION_CLOSED);
    if (input instanceof Request) throw new Error(LEFT_AUTH_ROUTES);
    const method = (init?.method ?? "GET").toUpperCase();
    const headers = new Headers(init?.headers);
    const route = routeOf(new URL(String(input)), method, target.origin);
    if (route === "refresh" && refreshBodyToken(init?.body) !== target.refreshToken) throw new Error(REFRESH_LEFT_SESSION);
    if (route === "logout") checkLogoutBearer(headers, target.identity);
    const signal = init?.signal ? AbortSignal.any([init.signal, closing.signal]) : closing.signal;
    const response = await send(input, { ...init, headers, redirect: "error", signal });
    const outcome = await logoutOutcome(response);
    if (route === "logout") logout = outcome;
    if (outcome === "absent") sessionGone = true;
    if (route === "user" && response.status === 403 && (await errorCode(response)) === "bad_jwt") bearerRefused = true;
    return response;
  };

  return {
    fetch: guarded as typeof fetch,
    get logout() {
      return logout;
    },
    get sessionGone() {
      return sessionGone;
    },
    get bearerRefused() {
      return bearerRefused;
    },
    close: () => closing.abort(new Error(OPERATION_CLOSED)),
  };
}
