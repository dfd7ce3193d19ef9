import { describe, expect, it } from "vitest";
import { BACKEND, capturedSession, fakeAuthBackend, reply } from "../testing/fake-auth-backend";
import { MemoryStorage } from "../testing/memory-storage";
import { keepForRevocation, retrySignOutInBrowser, signOutInBrowser } from "./browser-sign-out";
import { RevocationQueue } from "./revocation-queue";

const unconfirmed = () => reply(503, { error_code: "unexpected_failure" });
const confirmed = () => new Response(null, { status: 204 });
const newQueue = () => new RevocationQueue(new MemoryStorage());

/** One sign-out's server side: kept, then revoked. */
function signOut(queue: RevocationQueue, captured: ReturnType<typeof capturedSession> | null, fetch: typeof globalThis.fetch, configuration: typeof BACKEND | null = BACKEND) {
  return signOutInBrowser(queue, keepForRevocation(queue, configuration, captured), { fetch });
}

describe("sign-out in a browser", () => {
  it.each([
    ["no client or app info", null, capturedSession()],
    ["no stored session", BACKEND, null],
  ])("with %s has nothing to revoke", async (_name, configuration, captured) => {
    const backend = fakeAuthBackend(unconfirmed);
    const queue = newQueue();
    expect(await signOut(queue, captured, backend.fetch, configuration)).toBe(true);
    expect(backend.fetch).not.toHaveBeenCalled();
    expect(queue.size).toBe(0);
  });

  it("is the revocation's result, queueing only an unconfirmed one", async () => {
    const queue = newQueue();
    const fine = fakeAuthBackend(confirmed);
    expect(await signOut(queue, capturedSession(), fine.fetch)).toBe(true);
    expect(queue.size).toBe(0);

    const captured = capturedSession();
    const down = fakeAuthBackend(unconfirmed);
    expect(await signOut(queue, captured, down.fetch)).toBe(false);
    expect(queue.list()).toEqual([{ configuration: BACKEND, session: captured }]);
  });

  it.each<[string, ReturnType<typeof capturedSession> | null]>([
    ["a confirmed one", capturedSession("user-2", "sess-2")],
    ["one with nothing to revoke", null],
  ])("after an unconfirmed sign-out, %s asks about the earlier one again and is confirmed only with it", async (_name, captured) => {
    const queue = newQueue();
    await signOut(queue, capturedSession("user-1", "sess-1"), fakeAuthBackend(unconfirmed).fetch);
    // The service confirms this sign-out's own logout, if any, and not the earlier one's.
    const partly = fakeAuthBackend();
    const ownLogouts = captured === null ? 0 : 1;
    partly.logout = () => (partly.routes.filter((route) => route.startsWith("POST /auth/v1/logout")).length <= ownLogouts ? confirmed() : unconfirmed());
    expect(await signOut(queue, captured, partly.fetch)).toBe(false);
    expect(queue.list().map((entry) => entry.session.sessionId)).toEqual(["sess-1"]);

    expect(await signOut(queue, captured === null ? null : capturedSession("user-3", "sess-3"), fakeAuthBackend(confirmed).fetch)).toBe(true);
    expect(queue.size).toBe(0);
  });

  it("drops the oldest queued revocation at the fifth unconfirmed sign-out", async () => {
    const queue = newQueue();
    const down = fakeAuthBackend(unconfirmed);
    const sessions = [1, 2, 3, 4, 5].map((n) => capturedSession(`user-${n}`, `sess-${n}`));
    for (const captured of sessions) await signOut(queue, captured, down.fetch);
    expect(queue.list().map((entry) => entry.session.subject)).toEqual(["user-2", "user-3", "user-4", "user-5"]);
  });
});

describe("retry sign-out in a browser", () => {
  it("with nothing queued succeeds at once", async () => {
    const backend = fakeAuthBackend();
    expect(await retrySignOutInBrowser(newQueue(), { fetch: backend.fetch })).toBe(true);
    expect(backend.fetch).not.toHaveBeenCalled();
  });

  it("removes each confirmed entry and fails while any stays unconfirmed", async () => {
    const queue = newQueue();
    const down = fakeAuthBackend(unconfirmed);
    for (const n of [1, 2, 3]) await signOut(queue, capturedSession(`user-${n}`, `sess-${n}`), down.fetch);

    // The server now ends the second session only.
    const partly = fakeAuthBackend(confirmed);
    partly.logout = () => (partly.routes.filter((route) => route.startsWith("POST /auth/v1/logout")).length === 2 ? confirmed() : unconfirmed());
    expect(await retrySignOutInBrowser(queue, { fetch: partly.fetch })).toBe(false);
    expect(queue.list().map((entry) => entry.session.subject)).toEqual(["user-1", "user-3"]);

    expect(await retrySignOutInBrowser(queue, { fetch: fakeAuthBackend(confirmed).fetch })).toBe(true);
    expect(queue.size).toBe(0);
  });

  it("retries with the refresh token the failed attempt rotated", async () => {
    const queue = newQueue();
    await signOut(queue, capturedSession("user-1", "sess-1", -60), fakeAuthBackend(unconfirmed).fetch);
    expect(queue.list()[0].session.refreshToken).toBe("r1-next");

    const backend = fakeAuthBackend(confirmed);
    expect(await retrySignOutInBrowser(queue, { fetch: backend.fetch })).toBe(true);
    expect(backend.routes).toEqual(["GET /auth/v1/user", "POST /auth/v1/logout?scope=local"]);
  });
});
