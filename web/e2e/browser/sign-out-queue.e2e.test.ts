// Sign-outs the stand-in did not confirm, in chromium: the page's revocation queue keeps only the
// newest four, and a retry ends exactly those.
import { join } from "node:path";
import { beforeAll, beforeEach, describe, expect, it } from "vitest";
import { BACKEND_URL, PUBLISHABLE_KEY, useBrowserHarness } from "./harness";
import { buildModulesPage, MODULES_PAGE_PATH } from "./modules-page/build";
import type { SignOutModules } from "./modules-page/modules";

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

const logouts = async () => (await harness.standIn.log("/auth/v1/logout")).filter((entry) => entry.method === "POST");

describe("the revocation queue", () => {
  it("drops the oldest of five unconfirmed sign-outs; a retry ends exactly the four kept", async () => {
    const account = (await harness.standIn.control("seed")) as Account;
    const sessions: Session[] = [];
    for (let made = 0; made < 5; made++) sessions.push((await harness.standIn.control("session", account)) as Session);
    for (let failing = 0; failing < 5; failing++) await harness.standIn.control("faults", { route: "/auth/v1/logout", ...UNAVAILABLE });

    const { page, finish } = await harness.open(MODULES_PAGE_PATH);
    await page.waitForFunction(() => "signOutModules" in window);
    const outcome = await page.evaluate(
      async ({ sessions, configuration, sessionKey }) => {
        const { EpochSessionStorage, RevocationQueue, signOutInBrowser, retrySignOutInBrowser } = (window as unknown as { signOutModules: SignOutModules }).signOutModules;
        const queue = new RevocationQueue();
        const storage = new EpochSessionStorage(sessionStorage, sessionKey);
        const signedOut: boolean[] = [];
        // Each session as the tab held it at its sign-out: captured, the storage retired, the session removed.
        for (const session of sessions) {
          sessionStorage.setItem(sessionKey, JSON.stringify(session));
          const captured = storage.snapshot();
          storage.retire();
          sessionStorage.removeItem(sessionKey);
          signedOut.push(await signOutInBrowser({ configuration, captured, queue }));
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
    expect(answered.slice(0, 5).map((entry) => entry.status)).toEqual([503, 503, 503, 503, 503]);
    expect(answered.slice(5).map((entry) => [entry.session_id, entry.status, entry.session_ended])).toEqual(kept.map((id) => [id, 204, true]));
    // The dropped session was never ended: it still reaches the backend.
    await expect(harness.standIn.action(sessions[0].access_token, "me", {})).resolves.toBeTruthy();
    await finish();
  });
});
