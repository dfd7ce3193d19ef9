// The in-process stand-in carries each fault as the network would, and keeps one store however
// often a test re-imports it.
import { beforeEach, describe, expect, test, vi } from "vitest";
import { createSession, makeStandInFetch, queueFault, readLog, releaseHeld, resetStandIn, standInFetch, STAND_IN_KEY, untilLogged } from "./stand-in";

const BASE = "https://project.example.test";

function refresh(refreshToken: string, signal?: AbortSignal) {
  return standInFetch(`${BASE}/auth/v1/token?grant_type=refresh_token`, {
    method: "POST",
    headers: { apikey: STAND_IN_KEY, "Content-Type": "application/json" },
    body: JSON.stringify({ refresh_token: refreshToken }),
    signal,
  });
}

const lastEntry = async (route: string) => (await readLog(route)).at(-1);

beforeEach(async () => {
  await resetStandIn();
});

describe("standInFetch", () => {
  test("answers a refresh with a new pair, logged as the server logs it", async () => {
    const session = await createSession();
    const reply = await refresh(session.refresh_token);
    expect(reply.status).toBe(200);
    const body = (await reply.json()) as { refresh_token: string; user: { id: string } };
    expect(body.user.id).toBe(session.user_id);
    expect(body.refresh_token).not.toBe(session.refresh_token);
    expect(await lastEntry("/auth/v1/token")).toMatchObject({ method: "POST", apikey: "ok", outcome: "replied", status: 200, exchanged: true });
  });

  test.each([
    ["drop", { drop: true }, "dropped", false],
    ["commit_then_drop", { commit_then_drop: true }, "committed_then_dropped", true],
  ])("%s rejects the fetch as a lost connection", async (_name, fault, outcome, exchanged) => {
    const session = await createSession();
    await queueFault({ route: "/auth/v1/token", ...fault });
    await expect(refresh(session.refresh_token)).rejects.toThrow(TypeError);
    expect(await lastEntry("/auth/v1/token")).toMatchObject({ outcome, ...(exchanged ? { exchanged: true } : {}) });
  });

  test("a truncated reply resolves with a body that cannot be read", async () => {
    const session = await createSession();
    await queueFault({ route: "/auth/v1/token", truncated: true });
    const reply = await refresh(session.refresh_token);
    expect(reply.status).toBe(200);
    await expect(reply.json()).rejects.toThrow();
    expect(await lastEntry("/auth/v1/token")).toMatchObject({ outcome: "truncated", exchanged: true });
  });

  test("a bad body resolves with text that is not JSON", async () => {
    const session = await createSession();
    await queueFault({ route: "/auth/v1/token", bad_body: true });
    const reply = await refresh(session.refresh_token);
    await expect(reply.json()).rejects.toThrow(SyntaxError);
  });

  test("a hang settles only when the caller aborts, and is logged as closed by the client", async () => {
    const session = await createSession();
    await queueFault({ route: "/auth/v1/token", hang: true });
    const abort = new AbortController();
    const pending = refresh(session.refresh_token, abort.signal);
    await untilLogged((entry) => entry.route === "/auth/v1/token" && entry.outcome === "hung");
    abort.abort();
    await expect(pending).rejects.toMatchObject({ name: "AbortError" });
    expect(await lastEntry("/auth/v1/token")).toMatchObject({ outcome: "client_closed" });
  });

  test("a reset fails a hung fetch as a closed connection", async () => {
    const session = await createSession();
    await queueFault({ route: "/auth/v1/token", hang: true });
    const pending = refresh(session.refresh_token);
    await untilLogged((entry) => entry.route === "/auth/v1/token" && entry.outcome === "hung");
    await resetStandIn();
    await expect(pending).rejects.toThrow(TypeError);
  });

  test("a held request goes on once released, as scripted", async () => {
    const session = await createSession();
    await queueFault({ route: "/auth/v1/token", hold: true, status: 503, body: { error_code: "unavailable" } });
    const pending = refresh(session.refresh_token);
    await untilLogged((entry) => entry.route === "/auth/v1/token" && entry.outcome === "held");
    expect(await releaseHeld()).toBe(1);
    expect((await pending).status).toBe(503);
  });

  test.each([
    ["the desktop's loopback listener", standInFetch, "http://127.0.0.1:9/callback"],
    ["the pages' origin it was given", makeStandInFetch({ pagesOrigin: "https://pages.example.test" }), "https://pages.example.test/auth/callback"],
  ])("a sign-in redirect to %s is handed back with its Location, not followed", async (_name, send, redirect) => {
    const query = new URLSearchParams({ provider: "google", redirect_to: redirect, code_challenge_method: "s256", code_challenge: "A".repeat(43) });
    const reply = await send(`${BASE}/auth/v1/authorize?${query}`);
    expect(reply.status).toBe(302);
    const location = new URL(reply.headers.get("location")!);
    expect(location.href.startsWith(redirect)).toBe(true);
    expect(location.searchParams.get("code")).toMatch(/./);
  });

  test("a request without the key is refused as the server refuses it", async () => {
    const reply = await standInFetch(`${BASE}/auth/v1/user`);
    expect(reply.status).toBe(401);
    expect(await lastEntry("/auth/v1/user")).toMatchObject({ apikey: "missing", status: 401 });
  });
});

test("a module graph made afresh after vi.resetModules still reaches the same store", async () => {
  const session = await createSession({ label: "before the reset" });
  vi.resetModules();
  const again = await import("./stand-in");
  const reply = await again.standInFetch(`${BASE}/auth/v1/user`, { headers: { apikey: STAND_IN_KEY, Authorization: `Bearer ${session.access_token}` } });
  expect(reply.status).toBe(200);
  expect(await again.readLog()).toHaveLength(1);
});
