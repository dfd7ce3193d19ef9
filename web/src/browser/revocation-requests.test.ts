import { describe, expect, it, vi } from "vitest";
import {
  BAD_REFRESH_BODY, LEFT_AUTH_ROUTES, LOGOUT_TARGET_CHANGED, LOGOUT_WITHOUT_BEARER, OPERATION_CLOSED, REFRESH_LEFT_SESSION,
  logoutOutcome, revocationRequests,
} from "./revocation-requests";

const ORIGIN = "https://abcd1234.backend.example.test";
const base64url = (value: unknown) => btoa(JSON.stringify(value)).replace(/\+/g, "-").replace(/\//g, "_").replace(/=+$/, "");
const token = (claims: Record<string, unknown>) => `${base64url({ alg: "HS256" })}.${base64url(claims)}.c2ln`;
const mine = token({ sub: "user-1", session_id: "sess-1" });
const target = { origin: ORIGIN, refreshToken: "r1", identity: { subject: "user-1", sessionId: "sess-1" } };

function setUp(reply: () => Response = () => new Response(null, { status: 204 })) {
  const send = vi.fn(async (_input: RequestInfo | URL, _init?: RequestInit) => reply());
  return { send, requests: revocationRequests(target, send as typeof fetch) };
}
const json = (status: number, body: unknown) => () => new Response(JSON.stringify(body), { status });

describe("isolated revocation requests", () => {
  it.each<[string, string, RequestInit]>([
    ["the refresh of the captured session", `${ORIGIN}/auth/v1/token?grant_type=refresh_token`,
      { method: "POST", body: JSON.stringify({ refresh_token: "r1" }) }],
    ["the user read", `${ORIGIN}/auth/v1/user`, { method: "GET" }],
    ["the local logout of the same session", `${ORIGIN}/auth/v1/logout?scope=local`,
      { method: "POST", headers: { Authorization: `Bearer ${mine}` } }],
    ["a logout with a rotated token of the same session", `${ORIGIN}/auth/v1/logout?scope=local`,
      { method: "POST", headers: { Authorization: `Bearer ${token({ sub: "user-1", session_id: "sess-1", iat: 2 })}` } }],
  ])("lets through %s, refusing redirects", async (_name, url, init) => {
    const { send, requests } = setUp();
    await requests.fetch(url, init);
    expect(send).toHaveBeenCalledTimes(1);
    expect(send.mock.calls[0][1]).toMatchObject({ redirect: "error" });
  });

  it.each<[string, string, RequestInit, string]>([
    ["another origin", "https://other.backend.example.test/auth/v1/user", {}, LEFT_AUTH_ROUTES],
    ["another route", `${ORIGIN}/functions/v1/api`, { method: "POST" }, LEFT_AUTH_ROUTES],
    ["a global logout", `${ORIGIN}/auth/v1/logout?scope=global`, { method: "POST", headers: { Authorization: `Bearer ${mine}` } }, LEFT_AUTH_ROUTES],
    ["the user route with another method", `${ORIGIN}/auth/v1/user`, { method: "PUT" }, LEFT_AUTH_ROUTES],
    ["a password grant", `${ORIGIN}/auth/v1/token?grant_type=password`, { method: "POST", body: "{}" }, LEFT_AUTH_ROUTES],
    ["a refresh body that is not JSON", `${ORIGIN}/auth/v1/token?grant_type=refresh_token`, { method: "POST", body: "r1" }, BAD_REFRESH_BODY],
    ["a refresh of another session", `${ORIGIN}/auth/v1/token?grant_type=refresh_token`,
      { method: "POST", body: JSON.stringify({ refresh_token: "r9" }) }, REFRESH_LEFT_SESSION],
    ["a logout without a bearer", `${ORIGIN}/auth/v1/logout?scope=local`, { method: "POST" }, LOGOUT_WITHOUT_BEARER],
    ["a logout of another session", `${ORIGIN}/auth/v1/logout?scope=local`,
      { method: "POST", headers: { Authorization: `Bearer ${token({ sub: "user-1", session_id: "sess-2" })}` } }, LOGOUT_TARGET_CHANGED],
    ["a logout of another person", `${ORIGIN}/auth/v1/logout?scope=local`,
      { method: "POST", headers: { Authorization: `Bearer ${token({ sub: "user-2", session_id: "sess-1" })}` } }, LOGOUT_TARGET_CHANGED],
  ])("refuses %s before sending", async (_name, url, init, message) => {
    const { send, requests } = setUp();
    await expect(requests.fetch(url, init)).rejects.toThrow(message);
    expect(send).not.toHaveBeenCalled();
  });

  it("refuses every request once closed and aborts those running", async () => {
    let running: AbortSignal | undefined;
    const send = vi.fn(async (_input: RequestInfo | URL, init?: RequestInit) => {
      running = init?.signal ?? undefined;
      return new Response("{}", { status: 200 });
    });
    const requests = revocationRequests(target, send as typeof fetch);
    await requests.fetch(`${ORIGIN}/auth/v1/user`);
    requests.close();
    expect(running?.aborted).toBe(true);
    await expect(requests.fetch(`${ORIGIN}/auth/v1/user`)).rejects.toThrow(OPERATION_CLOSED);
  });

  it("records the logout outcome", async () => {
    const { requests } = setUp(json(404, { code: 404, error_code: "session_not_found", msg: "Session not found" }));
    expect(requests.logout).toBeNull();
    await requests.fetch(`${ORIGIN}/auth/v1/logout?scope=local`, { method: "POST", headers: { Authorization: `Bearer ${mine}` } });
    expect(requests.logout).toBe("absent");
  });

  const refresh: [string, RequestInit] = [`${ORIGIN}/auth/v1/token?grant_type=refresh_token`, { method: "POST", body: JSON.stringify({ refresh_token: "r1" }) }];
  const user: [string, RequestInit] = [`${ORIGIN}/auth/v1/user`, { method: "GET" }];
  it.each<[string, [string, RequestInit], () => Response, boolean, boolean]>([
    ["a user read answered 403 session_not_found", user, json(403, { code: 403, error_code: "session_not_found" }), true, false],
    ["a user read answered 404 user_not_found", user, json(404, { error_code: "user_not_found" }), true, false],
    ["a refresh answered 400 refresh_token_not_found", refresh, json(400, { error_code: "refresh_token_not_found" }), true, false],
    ["a refresh answered 400 refresh_token_already_used", refresh, json(400, { error_code: "refresh_token_already_used" }), true, false],
    ["a refresh answered 403 session_not_found", refresh, json(403, { error_code: "session_not_found" }), true, false],
    ["a user read answered 403 bad_jwt", user, json(403, { code: 403, error_code: "bad_jwt" }), false, true],
    ["a refresh answered 403 bad_jwt", refresh, json(403, { error_code: "bad_jwt" }), false, false],
    ["a user read answered 503", user, json(503, { error_code: "unexpected_failure" }), false, false],
    ["a user read answered 200", user, json(200, { id: "user-1" }), false, false],
  ])("reads %s: session gone %s, bearer refused %s", async (_name, [url, init], reply, gone, refused) => {
    const { requests } = setUp(reply);
    await requests.fetch(url, init);
    expect([requests.sessionGone, requests.bearerRefused]).toEqual([gone, refused]);
  });
});

describe("logout outcome", () => {
  it.each<[string, () => Response, string]>([
    ["200", json(200, {}), "ok"],
    ["204", () => new Response(null, { status: 204 }), "ok"],
    ["404 session_not_found", json(404, { error_code: "session_not_found" }), "absent"],
    ["404 user_not_found as code", json(404, { code: "user_not_found" }), "absent"],
    ["403 session_not_found", json(403, { code: 403, error_code: "session_not_found" }), "absent"],
    ["403 with another code", json(403, { error_code: "bad_jwt" }), "other"],
    ["500 without a body", () => new Response("oops", { status: 500 }), "other"],
  ])("reads %s", async (_name, reply, expected) => {
    expect(await logoutOutcome(reply())).toBe(expected);
  });
});
