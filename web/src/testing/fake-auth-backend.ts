// A stand-in for the backend's authentication routes, answering the requests a real backend client
// makes, with the logout reply chosen by the test.
import { vi } from "vitest";

export const BACKEND_URL = "https://abcd1234.backend.example.test";
export const BACKEND = { url: BACKEND_URL, key: "sb_publishable_test" };

const base64url = (value: unknown) => btoa(JSON.stringify(value)).replace(/\+/g, "-").replace(/\//g, "_").replace(/=+$/, "");

/** A signed-looking access token of one session; `expiresIn` seconds from now (negative: already expired). */
export function accessToken(subject: string, sessionId: string, expiresIn = 3600, nonce = 0): string {
  const claims = { sub: subject, session_id: sessionId, role: "authenticated", nonce, exp: Math.floor(Date.now() / 1000) + expiresIn };
  return `${base64url({ alg: "HS256", typ: "JWT" })}.${base64url(claims)}.c2ln`;
}

export function capturedSession(subject = "user-1", sessionId = "sess-1", expiresIn = 3600) {
  return { accessToken: accessToken(subject, sessionId, expiresIn), refreshToken: "r1", subject, sessionId };
}

const json = (status: number, body: unknown) =>
  new Response(JSON.stringify(body), { status, headers: { "Content-Type": "application/json" } });

const user = (id: string) => ({ id, aud: "authenticated", role: "authenticated", app_metadata: {}, user_metadata: {}, created_at: "2026-01-01T00:00:00Z" });

export interface FakeAuthBackend {
  fetch: ReturnType<typeof vi.fn<typeof fetch>>;
  /** The logout reply; a function that never settles stands for a server that does not answer. */
  logout: (signal: AbortSignal | null | undefined) => Response | Promise<Response>;
  /** A reply of the user read or the refresh grant in place of the usual one; null: the usual one. */
  user: () => Response | null;
  refresh: () => Response | null;
  /** The route of every request, as "METHOD /path?query". */
  readonly routes: string[];
}

/** Refreshes rotate the refresh token ("r1" → "r1-next") within the same session. */
export function fakeAuthBackend(logout: FakeAuthBackend["logout"] = () => new Response(null, { status: 204 })): FakeAuthBackend {
  const backend: FakeAuthBackend = {
    logout,
    user: () => null,
    refresh: () => null,
    routes: [],
    fetch: vi.fn<typeof fetch>(async (input, init) => {
      const url = new URL(String(input));
      const route = `${init?.method ?? "GET"} ${url.pathname}${url.search}`;
      backend.routes.push(route);
      if (url.pathname === "/auth/v1/user") {
        const scripted = backend.user();
        if (scripted) return scripted;
        const bearer = new Headers(init?.headers).get("Authorization") ?? "";
        const claims = JSON.parse(atob(bearer.split(".")[1].replace(/-/g, "+").replace(/_/g, "/"))) as { sub: string };
        return json(200, user(claims.sub));
      }
      if (url.pathname === "/auth/v1/token") {
        const scripted = backend.refresh();
        if (scripted) return scripted;
        const { refresh_token } = JSON.parse(String(init?.body)) as { refresh_token: string };
        return json(200, {
          access_token: accessToken("user-1", "sess-1", 3600, 1), refresh_token: `${refresh_token}-next`,
          token_type: "bearer", expires_in: 3600, user: user("user-1"),
        });
      }
      if (url.pathname === "/auth/v1/logout") return backend.logout(init?.signal);
      return json(404, { error_code: "not_found" });
    }),
  };
  return backend;
}

export const reply = json;
