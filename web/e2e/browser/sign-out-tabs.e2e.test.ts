// The sign-out road in chromium across two tabs of one profile: a session another tab ended is
// signed out without a pending notice, a sign-out the stand-in did not confirm survives the trip to
// the sign-in service and ends the old session after the return, and no other tab hears the tokens a
// sign-out posts. A logout is failed with 503, which chromium does not send again.
import { join } from "node:path";
import type { Page } from "playwright-core";
import { beforeEach, describe, expect, it } from "vitest";
import { SCREENSHOTS } from "../harness";
import { button, opened, region } from "../workspace-page";
import { useBrowserHarness } from "./harness";
import type { LogEntry } from "./stand-in";

const harness = useBrowserHarness();

const SESSION_KEY = "sb-standin-auth-token";
const PENDING = "Server sign-out is pending.";
const UNAVAILABLE = { status: 503, body: { code: 503, msg: "unavailable" } };

interface Account {
  user_id: string;
  email: string;
}
interface Session {
  access_token: string;
  session_id: string;
}

beforeEach(async () => {
  await harness.standIn.control("reset");
});

const logged = (match: (entry: LogEntry) => boolean) => harness.standIn.logged(match);
const logout = (sessionId: string, status: number) => (entry: LogEntry) =>
  entry.route === "/auth/v1/logout" && entry.method === "POST" && entry.session_id === sessionId && entry.status === status;

/** A session of the account, as a sign-in made earlier in a tab leaves it in that tab's storage. */
async function sessionOf(account: Account): Promise<{ session: Session; storage: Record<string, string> }> {
  const session = (await harness.standIn.control("session", account)) as Session;
  return { session, storage: { [SESSION_KEY]: JSON.stringify(session) } };
}

const pendingNotice = (page: Page) => page.getByRole("alert").filter({ hasText: PENDING });

/** "Continue with Google" and the stand-in's approval, back on the workspace; gives the new session's id. */
async function signInWithGoogle(page: Page): Promise<string> {
  const grants = (await harness.standIn.log("/auth/v1/token")).length;
  await page.getByRole("button", { name: "Continue with Google" }).and(page.locator(":enabled")).click();
  await page.waitForURL((url) => url.pathname === "/auth/callback");
  await page.waitForURL((url) => url.pathname === "/" && url.search === "");
  await opened(page);
  await page.locator(".account-badge").getByText("Test account").waitFor();
  const grant = await logged((entry) => entry.route === "/auth/v1/token" && entry.grant_type === "pkce" && entry.status === 200);
  expect((await harness.standIn.log("/auth/v1/token")).length).toBeGreaterThan(grants);
  return grant.session_id!;
}

async function signOutFromPreferences(page: Page): Promise<void> {
  await page.getByRole("button", { name: "Account preferences" }).click();
  await button(page, "Sign out").click();
  await region(page, "Sign in").waitFor();
}

describe("two tabs on the sign-out road", () => {
  it("after another tab signed out the other sessions, Sign in again leaves no pending notice and signs in", async () => {
    const account = (await harness.standIn.control("seed")) as Account;
    const a = await sessionOf(account);
    const b = await sessionOf(account);
    const tabA = await harness.open("/?tab=Campaigns", { storage: a.storage });
    await opened(tabA.page);
    const pageB = await tabA.openTab("/?tab=Preferences", { storage: b.storage });
    await opened(pageB);

    await button(pageB, "Sign out other sessions").and(pageB.locator(":enabled")).click();
    await pageB.getByRole("dialog").getByRole("button", { name: "Sign out", exact: true }).click();
    await logged((entry) => entry.route === "/functions/v1/api" && entry.action === "sign_out_others" && entry.status === 200);

    const pageA = tabA.page;
    await pageA.bringToFront();
    await button(pageA, "Refresh campaigns").click();
    const recovery = region(pageA, "Sign-in recovery");
    await recovery.getByRole("heading", { name: "Sign in to continue." }).waitFor();
    await button(pageA, "Sign in again").click();
    await region(pageA, "Sign in").waitFor();
    await pageA.getByRole("button", { name: "Continue with Google" }).and(pageA.locator(":enabled")).waitFor();
    expect(await pendingNotice(pageA).count()).toBe(0);
    await pageA.screenshot({ path: join(SCREENSHOTS, "browser-sign-in-again-after-other-tab.png"), fullPage: true });

    const signedIn = await signInWithGoogle(pageA);
    expect(signedIn).not.toBe(a.session.session_id);
    expect(await pendingNotice(pageA).count()).toBe(0);
    // The ended session was never asked to log out: the service had no session left to end.
    expect((await harness.standIn.log("/auth/v1/logout")).filter((entry) => entry.session_id === a.session.session_id)).toEqual([]);
    await tabA.finish();
  });

  it("a sign-out whose logout answered 503 ends the old session once the page is back from the sign-in service", async () => {
    const account = (await harness.standIn.control("seed")) as Account;
    const old = await sessionOf(account);
    await harness.standIn.control("faults", { route: "/auth/v1/logout", ...UNAVAILABLE });
    const { page, finish } = await harness.open("/?tab=Preferences", { storage: old.storage });
    await opened(page);
    await button(page, "Sign out").click();
    await pendingNotice(page).waitFor();
    // A scripted reply: the stand-in did nothing, so its log names no session.
    await logged((entry) => entry.route === "/auth/v1/logout" && entry.method === "POST" && entry.status === 503);
    await page.screenshot({ path: join(SCREENSHOTS, "browser-sign-out-pending.png"), fullPage: true });

    // Left for the sign-in service right under the notice; the old session still answers meanwhile.
    await expect(harness.standIn.action(old.session.access_token, "me", {})).resolves.toBeTruthy();
    await signInWithGoogle(page);
    const ended = await logged(logout(old.session.session_id, 204));
    expect(ended.session_ended).toBe(true);
    await pendingNotice(page).waitFor({ state: "detached" });
    await expect(harness.standIn.action(old.session.access_token, "me", {})).rejects.toThrow(/401/);
    await page.screenshot({ path: join(SCREENSHOTS, "browser-sign-out-confirmed-after-return.png"), fullPage: true });
    await finish();
  });

  it("another tab hears no token while this tab signs out twice", async () => {
    const account = (await harness.standIn.control("seed")) as Account;
    const a = await sessionOf(account);
    const b = await sessionOf(account);
    const tabA = await harness.open("/?tab=Preferences", { storage: a.storage });
    await opened(tabA.page);
    const pageB = await tabA.openTab("/?tab=Preferences", { storage: b.storage });
    await opened(pageB);
    // Every channel tab B opens from now on, its own sign-out's included, records what it hears.
    await pageB.evaluate(() => {
      const heard: string[] = [];
      const Native = BroadcastChannel;
      window.BroadcastChannel = class extends Native {
        constructor(name: string) {
          super(name);
          this.addEventListener("message", (event: MessageEvent<{ event?: unknown; session?: unknown }>) => {
            if (event.data?.session) heard.push(`${name} ${String(event.data.event)}`);
          });
        }
      };
      Object.assign(window, { __heard: heard });
    });
    await signOutFromPreferences(pageB);
    await logged(logout(b.session.session_id, 204));

    const pageA = tabA.page;
    await pageA.bringToFront();
    await signOutFromPreferences(pageA);
    await logged(logout(a.session.session_id, 204));
    const second = await signInWithGoogle(pageA);
    await signOutFromPreferences(pageA);
    await logged(logout(second, 204));

    expect(await pageB.evaluate(() => (window as unknown as { __heard: string[] }).__heard)).toEqual([]);
    await tabA.finish();
  });
});
