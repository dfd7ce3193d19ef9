// Sign-outs the stand-in did not confirm, in chromium: the page's revocation queue keeps only the
// newest four, and a retry ends exactly those; a client retired by a sign-out while its token refresh
// was held cannot write the refreshed session into the tab's session storage.
import { join } from "node:path";
import { beforeAll, beforeEach, describe, expect, it } from "vitest";
import { button, opened, region } from "../workspace-page";
import { useBrowserHarness } from "./harness";
import { BACKEND_URL, PUBLISHABLE_KEY } from "./hosts";
import { buildModulesPage, MODULES_PAGE_PATH } from "./modules-page/build";
import type { SignOutModules } from "./modules-page/modules";
import type { LogEntry } from "./stand-in";

const harness = useBrowserHarness();

const SESSION_KEY = "sb-standin-auth-token";
const UNAVAILABLE = { status: 503, body: { code: 503, msg: "unavailable" } };

interface Account {
  user_id: string;
  email: string;
}
interface Session {
  access_token: string;
  refresh_token: string;
  expires_in: number;
  session_id: string;
}

beforeAll(async () => {
  await buildModulesPage(join(harness.pagesDir, "modules-page"));
});

beforeEach(async () => {
  await harness.standIn.control("reset");
});

/** Waits until the stand-in's log has an entry that `match` accepts; gives it. */
const logged = (match: (entry: LogEntry) => boolean) => harness.standIn.logged(match);

const logouts = async () => (await harness.standIn.log("/auth/v1/logout")).filter((entry) => entry.method === "POST");

describe("the revocation queue", () => {
  it("drops the oldest of five unconfirmed sign-outs; a retry ends exactly the four kept", async () => {
    const account = (await harness.standIn.control("seed")) as Account;
    const sessions: Session[] = [];
    for (let made = 0; made < 5; made++) sessions.push((await harness.standIn.control("session", account)) as Session);
    // Each sign-out asks again about those queued before it: 1 + 2 + 3 + 4 + 4 logouts, all refused.
    const refused = 14;
    for (let failing = 0; failing < refused; failing++) await harness.standIn.control("faults", { route: "/auth/v1/logout", ...UNAVAILABLE });

    const { page, finish } = await harness.open(MODULES_PAGE_PATH);
    await page.waitForFunction(() => "signOutModules" in window);
    const outcome = await page.evaluate(
      async ({ sessions, configuration, sessionKey }) => {
        const { EpochSessionStorage, RevocationQueue, keepForRevocation, signOutInBrowser, retrySignOutInBrowser } = (window as unknown as { signOutModules: SignOutModules }).signOutModules;
        const queue = new RevocationQueue(sessionStorage);
        const storage = new EpochSessionStorage(sessionStorage, sessionKey);
        const signedOut: boolean[] = [];
        // Each session as the tab held it at its sign-out: captured and kept, the storage retired, the session removed.
        for (const session of sessions) {
          sessionStorage.setItem(sessionKey, JSON.stringify(session));
          const kept = keepForRevocation(queue, configuration, storage.snapshot());
          storage.retire();
          sessionStorage.removeItem(sessionKey);
          signedOut.push(await signOutInBrowser(queue, kept));
        }
        const queued = queue.list().map((entry) => entry.session.sessionId);
        const retried = await retrySignOutInBrowser(queue);
        return { signedOut, queued, retried, left: queue.size };
      },
      { sessions, configuration: { url: BACKEND_URL, key: PUBLISHABLE_KEY }, sessionKey: SESSION_KEY },
    );

    const kept = sessions.slice(1).map((session) => session.session_id);
    expect(outcome).toEqual({ signedOut: [false, false, false, false, false], queued: kept, retried: true, left: 0 });
    const answered = await logouts();
    expect(answered.slice(0, refused).map((entry) => entry.status)).toEqual(Array(refused).fill(503));
    expect(answered.slice(refused).map((entry) => [entry.session_id, entry.status, entry.session_ended])).toEqual(kept.map((id) => [id, 204, true]));
    // The dropped session was never ended: it still reaches the backend.
    await expect(harness.standIn.action(sessions[0].access_token, "me", {})).resolves.toBeTruthy();
    await finish();
  });
});

describe("a retired backend client", () => {
  it("cannot write the tokens of a refresh answered after the sign-out into session storage", async () => {
    const account = (await harness.standIn.control("seed")) as Account;
    const { page, finish } = await harness.open("/", { clock: Date.now() });
    await opened(page);
    await button(page, "Continue with Google").click();
    await page.waitForURL((url) => url.pathname === "/auth/callback");
    await page.waitForURL((url) => url.pathname === "/" && url.search === "");
    await opened(page);
    const signedIn = await page.evaluate((key) => JSON.parse(sessionStorage.getItem(key)!) as Session, SESSION_KEY);

    // The refresh the client makes as its access token nears expiry is held; once let go it answers
    // with a new pair (a session the stand-in issued, so real tokens) that must land nowhere.
    const rotated = (await harness.standIn.control("session", account)) as Session;
    await harness.standIn.control("faults", { route: "/auth/v1/token", hold: true, status: 200, body: rotated });
    await page.clock.pauseAt(await page.evaluate(() => Date.now() + 1_000));
    await page.clock.fastForward((signedIn.expires_in - 100) * 1000);
    await page.clock.runFor(60_000);
    await logged((entry) => entry.route === "/auth/v1/token" && entry.outcome === "held");
    await page.clock.resume();

    await page.getByRole("button", { name: "Account preferences" }).click();
    await button(page, "Sign out").click();
    await region(page, "Sign in").waitFor();
    await logged((entry) => entry.route === "/auth/v1/logout" && entry.method === "POST" && entry.status === 204);

    const refreshed = page.waitForResponse((response) => response.url().includes("/auth/v1/token") && response.status() === 200);
    await harness.standIn.control("release");
    await (await refreshed).finished();
    // The refresh holds the client's lock until its session is saved; taking the lock waits that out.
    const stored = await page.evaluate(async (key) => {
      await navigator.locks.request(`lock:${key}`, async () => undefined);
      return { session: sessionStorage.getItem(key), all: JSON.stringify({ ...sessionStorage }) };
    }, SESSION_KEY);
    expect(stored.session).toBeNull();
    for (const token of [rotated.access_token, rotated.refresh_token]) expect(stored.all).not.toContain(token);
    await finish();
  });
});
