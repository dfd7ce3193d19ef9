import { createClient } from "@supabase/supabase-js";
import { describe, expect, it, vi } from "vitest";
import { BACKEND, BACKEND_URL, capturedSession, fakeAuthBackend, reply } from "../testing/fake-auth-backend";
import { manualTimers } from "../testing/manual-timers";
import { MemoryStorage } from "../testing/memory-storage";
import { revokeInIsolation, REVOCATION_TIMEOUT_MS } from "./isolated-revocation";
import { sessionKeyFor } from "./session-storage";

describe("isolated revocation", () => {
  it.each<[string, () => Response, boolean]>([
    ["a logout answered 204", () => new Response(null, { status: 204 }), true],
    ["a logout answered 200", () => reply(200, {}), true],
    ["a logout answered 404 session_not_found", () => reply(404, { code: 404, error_code: "session_not_found", msg: "Session not found" }), true],
    ["a logout answered 404 user_not_found", () => reply(404, { error_code: "user_not_found" }), true],
    ["a logout answered 404 with another code", () => reply(404, { error_code: "not_found" }), false],
    ["a logout answered 401", () => reply(401, { error_code: "bad_jwt" }), false],
    ["a logout answered 500", () => reply(500, { error_code: "unexpected_failure" }), false],
    ["a logout that cannot reach the server", () => { throw new TypeError("Failed to fetch"); }, false],
  ])("%s gives %s", async (_name, logout, expected) => {
    const backend = fakeAuthBackend(logout);
    const revoked = await revokeInIsolation({ configuration: BACKEND, session: capturedSession(), fetch: backend.fetch });
    expect(revoked).toBe(expected);
    expect(backend.routes).toContain("POST /auth/v1/logout?scope=local");
  });

  // A session the service no longer has (ended by a sign-out elsewhere, its refresh token unknown or
  // used twice) counts as signed out, whichever of the allowed routes says so first.
  it.each<[string, number, string, (backend: ReturnType<typeof fakeAuthBackend>) => void, string[]]>([
    ["the user read answers 403 session_not_found", 3600, "session_not_found", (b) => (b.user = () => reply(403, { code: 403, error_code: "session_not_found" })), ["GET /auth/v1/user"]],
    ["the user read answers 404 user_not_found", 3600, "user_not_found", (b) => (b.user = () => reply(404, { code: 404, error_code: "user_not_found" })), ["GET /auth/v1/user"]],
    ...(["session_not_found", "refresh_token_not_found", "refresh_token_already_used"] as const).map(
      (code): [string, number, string, (backend: ReturnType<typeof fakeAuthBackend>) => void, string[]] => [
        `the refresh of an expired token answers ${code}`, -60, code,
        (b) => (b.refresh = () => reply(code === "session_not_found" ? 403 : 400, { code: 400, error_code: code })),
        ["POST /auth/v1/token?grant_type=refresh_token"],
      ],
    ),
  ])("is signed out when %s", async (_name, expiresIn, _code, script, routes) => {
    const backend = fakeAuthBackend(() => reply(503, { error_code: "unexpected_failure" }));
    script(backend);
    expect(await revokeInIsolation({ configuration: BACKEND, session: capturedSession("user-1", "sess-1", expiresIn), fetch: backend.fetch })).toBe(true);
    expect(backend.routes).toEqual(routes);
  });

  it.each<[string, () => Response]>([
    ["a 500", () => reply(500, { error_code: "unexpected_failure" })],
    ["another refusal", () => reply(403, { code: 403, error_code: "not_admin" })],
  ])("is not signed out when the user read answers %s, and sends no logout", async (_name, answer) => {
    const backend = fakeAuthBackend();
    backend.user = answer;
    expect(await revokeInIsolation({ configuration: BACKEND, session: capturedSession(), fetch: backend.fetch })).toBe(false);
    expect(backend.routes).toEqual(["GET /auth/v1/user"]);
  });

  it("refreshes an access token the service's clock has expired and ends the session with the new one", async () => {
    const backend = fakeAuthBackend();
    backend.user = () => reply(403, { code: 403, error_code: "bad_jwt", msg: "invalid JWT: token is expired" });
    const session = capturedSession();
    expect(await revokeInIsolation({ configuration: BACKEND, session, fetch: backend.fetch })).toBe(true);
    expect(backend.routes).toEqual(["GET /auth/v1/user", "POST /auth/v1/token?grant_type=refresh_token", "POST /auth/v1/logout?scope=local"]);
    const logout = backend.fetch.mock.calls[2][1];
    expect(new Headers(logout?.headers).get("Authorization")).not.toBe(`Bearer ${session.accessToken}`);
  });

  it("keeps the rotated tokens for a retry when the logout after such a refresh is not confirmed", async () => {
    const backend = fakeAuthBackend(() => reply(503, { error_code: "unexpected_failure" }));
    backend.user = () => reply(403, { code: 403, error_code: "bad_jwt" });
    const session = capturedSession();
    expect(await revokeInIsolation({ configuration: BACKEND, session, fetch: backend.fetch })).toBe(false);
    expect(session.refreshToken).toBe("r1-next");
  });

  it("ends the captured session with its own bearer and touches nothing else", async () => {
    const backend = fakeAuthBackend();
    const session = capturedSession();
    await revokeInIsolation({ configuration: BACKEND, session, fetch: backend.fetch });
    expect(backend.routes).toEqual(["GET /auth/v1/user", "POST /auth/v1/logout?scope=local"]);
    const logout = backend.fetch.mock.calls[1][1];
    expect(new Headers(logout?.headers).get("Authorization")).toBe(`Bearer ${session.accessToken}`);
    expect(logout?.redirect).toBe("error");
  });

  it("adopts the rotated tokens when the revocation fails after a refresh", async () => {
    const backend = fakeAuthBackend(() => reply(500, { error_code: "unexpected_failure" }));
    const session = capturedSession("user-1", "sess-1", -60);
    const revoked = await revokeInIsolation({ configuration: BACKEND, session, fetch: backend.fetch });
    expect(revoked).toBe(false);
    expect(backend.routes[0]).toBe("POST /auth/v1/token?grant_type=refresh_token");
    expect(session.refreshToken).toBe("r1-next");
    expect(session).toMatchObject({ subject: "user-1", sessionId: "sess-1" });
  });

  it("keeps the captured tokens when the revocation succeeds after a refresh", async () => {
    const backend = fakeAuthBackend();
    const session = capturedSession("user-1", "sess-1", -60);
    expect(await revokeInIsolation({ configuration: BACKEND, session, fetch: backend.fetch })).toBe(true);
    expect(session.refreshToken).toBe("r1");
  });

  it("refuses when the server hands back another session", async () => {
    const backend = fakeAuthBackend();
    const session = capturedSession("user-1", "sess-other", -60);
    expect(await revokeInIsolation({ configuration: BACKEND, session, fetch: backend.fetch })).toBe(false);
    expect(backend.routes).not.toContain("POST /auth/v1/logout?scope=local");
    expect(session.refreshToken).toBe("r1");
  });

  it("times out after 15 seconds, aborting the logout and adopting the rotated tokens", async () => {
    const { timers, pending, fire } = manualTimers();
    let aborted = false;
    const backend = fakeAuthBackend((signal) => new Promise<Response>((_, reject) => {
      signal?.addEventListener("abort", () => {
        aborted = true;
        reject(signal.reason);
      });
      fire();
    }));
    const session = capturedSession("user-1", "sess-1", -60);
    const revoking = revokeInIsolation({ configuration: BACKEND, session, fetch: backend.fetch, timers });
    expect([...pending.values()].map(({ ms }) => ms)).toEqual([REVOCATION_TIMEOUT_MS]);
    expect(await revoking).toBe(false);
    expect(aborted).toBe(true);
    expect(session.refreshToken).toBe("r1-next");
    expect(pending.size).toBe(0);
  });

  it("is not heard by the page's own client of the same backend", async () => {
    const page = createClient(BACKEND_URL, BACKEND.key, {
      auth: { storage: new MemoryStorage(), storageKey: sessionKeyFor(BACKEND_URL), persistSession: true, autoRefreshToken: false, detectSessionInUrl: false },
    });
    const heard = vi.fn();
    page.auth.onAuthStateChange((event) => heard(event));
    await vi.waitFor(() => expect(heard).toHaveBeenCalledWith("INITIAL_SESSION"));
    await revokeInIsolation({ configuration: BACKEND, session: capturedSession(), fetch: fakeAuthBackend().fetch });
    await new Promise((settle) => setTimeout(settle, 0));
    expect(heard.mock.calls.map(([event]) => event)).toEqual(["INITIAL_SESSION"]);
  });

  it("posts the captured tokens on a channel of its own each time, closed when it is done", async () => {
    const opened: { name: string; closed: boolean }[] = [];
    class RecordedChannel extends BroadcastChannel {
      readonly record: { name: string; closed: boolean };
      constructor(name: string) {
        super(name);
        this.record = { name, closed: false };
        opened.push(this.record);
      }
      override close(): void {
        this.record.closed = true;
        super.close();
      }
    }
    vi.stubGlobal("BroadcastChannel", RecordedChannel);
    const warn = vi.spyOn(console, "warn");
    try {
      for (const logout of [() => new Response(null, { status: 204 }), () => reply(503, {})]) {
        await revokeInIsolation({ configuration: BACKEND, session: capturedSession(), fetch: fakeAuthBackend(logout).fetch });
      }
      expect(opened).toHaveLength(2);
      expect(new Set(opened.map(({ name }) => name)).size).toBe(2);
      expect(opened.map(({ name }) => name)).not.toContain(sessionKeyFor(BACKEND_URL));
      expect(opened.every(({ closed }) => closed)).toBe(true);
      expect(warn.mock.calls.flat().join(" ")).not.toContain("Multiple GoTrueClient instances");
    } finally {
      vi.unstubAllGlobals();
      warn.mockRestore();
    }
  });
});
