// The workspace in a browser against the stand-in: what it refuses without the Mac, the sign-in
// return's checks, the direct requests' time-outs (the stand-in holds the reply; the page runs on
// a fake clock), a rejected session, and isolated revocation's outcomes.
import { randomUUID } from "node:crypto";
import type { Page } from "playwright-core";
import { beforeEach, describe, expect, it } from "vitest";
import { button, opened, region } from "../workspace-page";
import { useBrowserHarness } from "./harness";
import type { LogEntry } from "./stand-in";

const harness = useBrowserHarness();

const SESSION_KEY = "sb-standin-auth-token";
const PENDING_KEY = "orvane.google.pending";
const NOT_COMPLETED = "The operation could not be completed.";

interface Account {
  user_id: string;
  email: string;
}
interface Session {
  access_token: string;
  session_id: string;
}

/** The development account, signed in in this tab already: its session where the backend client keeps it. */
async function signedIn(): Promise<{ account: Account; session: Session; storage: Record<string, string> }> {
  const account = (await harness.standIn.control("seed")) as Account;
  const session = (await harness.standIn.control("session", account)) as Session;
  return { account, session, storage: { [SESSION_KEY]: JSON.stringify(session) } };
}

/** A paid campaign of the account, made through the backend as the campaign form makes it. */
async function campaign(session: Session, headline: string): Promise<void> {
  await harness.standIn.action(session.access_token, "create_campaign", {
    headline,
    offer_description: "",
    destination_url: "https://roastery.example.test/",
    background: "#2b211a",
    idempotency_key: randomUUID(),
  });
}

/** Waits until the stand-in's log has an entry that `match` accepts; gives it. */
const logged = (match: (entry: LogEntry) => boolean) => harness.standIn.logged(match);

const actionEntry = (action: string) => (entry: LogEntry) => entry.route === "/functions/v1/api" && entry.action === action && entry.method === "POST";

/** Calls the React handler of a disabled control, as a page script that ignores the disabled state would. */
async function forceClick(page: Page, name: string): Promise<void> {
  await button(page, name).evaluate((element) => {
    const key = Object.keys(element).find((k) => k.startsWith("__reactProps$"))!;
    (element as unknown as Record<string, { onClick(): void }>)[key].onClick();
  });
}

beforeEach(async () => {
  await harness.standIn.control("reset");
});

describe("browser workspace", () => {
  it("disables every control that turns ads on; a forced one fails with the install text", async () => {
    const { storage } = await signedIn();
    const { page, finish } = await harness.open("/", { storage });
    await opened(page);
    await page.locator(".header-platform").getByText("Web workspace").waitFor();
    await expect(button(page, "Start receiving ads").isDisabled()).resolves.toBe(true);
    await forceClick(page, "Start receiving ads");
    await page.getByText("Install the desktop app to display ads and earn.").waitFor();
    await finish();
  });

  it("a sign-in return with two codes fails with the invalid-code text", async () => {
    const pending = JSON.stringify({ expires: Date.now() + 600_000, flowId: null });
    const { page, finish } = await harness.open("/auth/callback?code=first&code=second", { storage: { [PENDING_KEY]: pending } });
    const recovery = region(page, "Workspace recovery");
    await recovery.getByText("Google sign-in did not return a valid code. Please try again.").waitFor();
    expect(new URL(page.url()).pathname).toBe("/");
    expect((await harness.standIn.log("/auth/v1/token")).length).toBe(0);
    await finish();
  });

  it("a sign-in return to a tab that did not start it fails with the other-tab text", async () => {
    const { page, finish } = await harness.open("/auth/callback?code=from-another-tab");
    await region(page, "Workspace recovery").getByText("Google sign-in expired or started in another tab. Please try again.").waitFor();
    expect((await harness.standIn.log("/auth/v1/token")).length).toBe(0);
    await finish();
  });

  it("aborts a me request the stand-in holds past 25,000 ms on the page's clock, and says so", async () => {
    const { storage } = await signedIn();
    await harness.standIn.control("faults", { route: "/functions/v1/api", action: "me", hold: true });
    const { page, finish } = await harness.open("/", { storage, clock: Date.now() });
    await logged((entry) => actionEntry("me")(entry) && entry.outcome === "held");
    await page.clock.pauseAt(await page.evaluate(() => Date.now() + 1_000));
    await page.clock.runFor(20_000);
    expect((await harness.standIn.log()).find(actionEntry("me"))?.outcome).toBe("held");
    await page.clock.runFor(6_000);
    await logged((entry) => actionEntry("me")(entry) && entry.outcome === "client_closed");
    await page.clock.resume();
    await page.getByRole("alert").filter({ hasText: NOT_COMPLETED }).waitFor();
    await harness.standIn.control("release");
    await finish();
  });

  it("aborts a checkout the stand-in holds past 75,000 ms on the page's clock, and says so", async () => {
    const { session, storage } = await signedIn();
    await campaign(session, "Fresh coffee, roasted this week");
    await harness.standIn.control("faults", { route: "/functions/v1/api", action: "checkout", hold: true });
    const { page, finish } = await harness.open("/?tab=Campaigns", { storage, clock: Date.now() });
    await opened(page);
    await fundThroughCheckout(page, "5");
    await logged((entry) => actionEntry("checkout")(entry) && entry.outcome === "held");
    await page.clock.pauseAt(await page.evaluate(() => Date.now() + 1_000));
    await page.clock.runFor(70_000);
    expect((await harness.standIn.log()).find(actionEntry("checkout"))?.outcome).toBe("held");
    await page.clock.runFor(6_000);
    await logged((entry) => actionEntry("checkout")(entry) && entry.outcome === "client_closed");
    await page.clock.resume();
    await page.getByRole("alert").filter({ hasText: NOT_COMPLETED }).waitFor();
    await harness.standIn.control("release");
    await finish();
  });

  it("a 401 reply clears the payment links issued before it; the workspace then asks to sign in again", async () => {
    const { session, storage } = await signedIn();
    await campaign(session, "Fresh coffee, roasted this week");
    const { page, finish } = await harness.open("/?tab=Campaigns", { storage });
    await opened(page);
    // A refresh the stand-in answers 401 only once the checkout's link is issued.
    await harness.standIn.control("faults", { route: "/functions/v1/api", action: "campaigns", hold: true, status: 401, body: { error: "invalid_session" } });
    await button(page, "Refresh campaigns").click();
    await logged((entry) => actionEntry("campaigns")(entry) && entry.outcome === "held");
    await fundThroughCheckout(page, "5");
    await page.getByRole("dialog").getByRole("heading", { name: "Continue to Stripe checkout?" }).waitFor();
    const refused = page.waitForResponse((response) => response.url().endsWith("/functions/v1/api") && response.status() === 401);
    await harness.standIn.control("release");
    await (await refused).finished();
    await button(page, "Open in my browser ↗").click();
    await page.getByText("Payment link expired or already opened. Prepare a new payment link.").waitFor();
    expect(await page.evaluate(() => (window as unknown as { __opens: unknown[] }).__opens)).toEqual([]);

    await button(page, "Stay here").click();
    await harness.standIn.control("faults", { route: "/functions/v1/api", action: "campaigns", status: 401, body: { error: "invalid_session" } });
    await button(page, "Refresh campaigns").click();
    // The workspace shows a session error as its Sign-in recovery state rather than as a notice.
    await region(page, "Sign-in recovery").getByRole("heading", { name: "Sign in to continue." }).waitFor();
    await finish();
  });

  it.each([
    ["a logout answered 404 session_not_found counts as signed out", { status: 404, body: { code: 404, error_code: "session_not_found", msg: "Session not found" } }, 0],
    ["a logout answered 503 leaves the server sign-out pending", { status: 503, body: { code: 503, msg: "unavailable" } }, 1],
  ])("%s", async (_, reply, pendingNotices) => {
    const { storage } = await signedIn();
    await harness.standIn.control("faults", { route: "/auth/v1/logout", ...reply });
    const { page, finish } = await harness.open("/?tab=Preferences", { storage });
    await opened(page);
    await button(page, "Sign out").click();
    await region(page, "Sign in").waitFor();
    // Enabled again once the sign-out, revocation included, has finished.
    await page.getByRole("button", { name: "Continue with Google" }).and(page.locator(":enabled")).waitFor();
    await logged((entry) => entry.route === "/auth/v1/logout" && entry.method === "POST" && entry.status === reply.status);
    expect(await page.getByRole("alert").filter({ hasText: "Server sign-out is pending." }).count()).toBe(pendingNotices);
    await finish();
  });

  it("a pending server sign-out is retried from its notice until the stand-in ends the session", async () => {
    const { session, storage } = await signedIn();
    await harness.standIn.control("faults", { route: "/auth/v1/logout", status: 503, body: { code: 503, msg: "unavailable" } });
    const { page, finish } = await harness.open("/?tab=Preferences", { storage });
    await opened(page);
    await button(page, "Sign out").click();
    const pending = page.getByRole("alert").filter({ hasText: "Server sign-out is pending." });
    await pending.waitFor();
    await button(page, "Retry server sign-out").click();
    await pending.waitFor({ state: "detached" });
    const ended = await logged((entry) => entry.route === "/auth/v1/logout" && entry.method === "POST" && entry.status === 204);
    expect(ended).toMatchObject({ session_id: session.session_id, session_ended: true });
    await finish();
  });
});

/** From the campaign list: a budget of `euros` through the Stripe test checkout. */
async function fundThroughCheckout(page: Page, euros: string): Promise<void> {
  await button(page, "Stripe test checkout").click();
  const dialog = page.getByRole("dialog");
  await dialog.getByRole("textbox", { name: "Budget amount in EUR" }).fill(euros);
  await button(page, "Continue to Stripe").click();
}

describe("two tabs of one profile", () => {
  it("another tab's sign-in, its return to view and its sign-out leave this tab's prepared checkout usable and its channel silent", async () => {
    const { session, storage } = await signedIn();
    await campaign(session, "Fresh coffee, roasted this week");
    const tabB = await harness.open("/?tab=Campaigns", { storage });
    const { page: pageB } = tabB;
    await opened(pageB);
    // Anything posted on the channel that the session storage key names reaches every tab of the origin.
    await pageB.evaluate((name) => {
      const heard: string[] = [];
      const channel = new BroadcastChannel(name);
      channel.onmessage = (event: MessageEvent<{ event?: unknown }>) => heard.push(String(event.data?.event));
      Object.assign(window, { __heard: heard, __channel: channel });
    }, SESSION_KEY);
    await fundThroughCheckout(pageB, "5");
    await pageB.getByRole("dialog").getByRole("heading", { name: "Continue to Stripe checkout?" }).waitFor();

    const pageA = await tabB.openTab("/");
    await opened(pageA);
    await button(pageA, "Continue with Google").click();
    await pageA.waitForURL((url) => url.pathname === "/" && url.search === "");
    await opened(pageA);
    await pageA.locator(".account-badge").getByText("Test account").waitFor();
    const grant = await logged((entry) => entry.route === "/auth/v1/token" && entry.grant_type === "pkce" && entry.status === 200);
    // Back in view, the tab's client reports its session again.
    await pageA.bringToFront();
    await pageA.evaluate(() => document.dispatchEvent(new Event("visibilitychange", { bubbles: true })));
    await pageA.getByRole("button", { name: "Account preferences" }).click();
    await button(pageA, "Sign out").click();
    await region(pageA, "Sign in").waitFor();
    await logged((entry) => entry.route === "/auth/v1/logout" && entry.method === "POST" && entry.session_id === grant.session_id);

    expect(await pageB.evaluate(() => (window as unknown as { __heard: string[] }).__heard)).toEqual([]);
    await pageB.bringToFront();
    await button(pageB, "Open in my browser ↗").click();
    await pageB.waitForFunction(() => (window as unknown as { __opens: unknown[] }).__opens.length > 0 || document.querySelector('[role="alert"]') !== null);
    expect(await pageB.getByRole("alert").allTextContents()).toEqual([]);
    const opens = await pageB.evaluate(() => (window as unknown as { __opens: string[][] }).__opens);
    expect(opens.map((open) => new URL(open[0]).hostname)).toEqual(["checkout.stripe.com"]);
    await tabB.finish();
  });
});

describe("the browser road", () => {
  it("signs in with Google by redirect, funds a campaign through checkout in a new tab, and signs out with the session ended", async () => {
    const account = (await harness.standIn.control("seed")) as Account;
    const { page, finish } = await harness.open("/");
    await opened(page);
    await button(page, "Continue with Google").click();
    await page.waitForURL((url) => url.pathname === "/auth/callback");
    await page.waitForURL((url) => url.pathname === "/" && url.search === "");
    await opened(page);
    await page.locator(".account-badge").getByText("Test account").waitFor();
    const grant = await logged((entry) => entry.route === "/auth/v1/token" && entry.grant_type === "pkce" && entry.status === 200);
    expect(grant.user_id).toBe(account.user_id);

    // The campaign to fund, made meanwhile as another of the account's clients would make it.
    const { access_token } = await page.evaluate((key) => JSON.parse(sessionStorage.getItem(key)!) as Session, SESSION_KEY);
    await campaign({ access_token, session_id: grant.session_id! }, "Fresh coffee, roasted this week");
    await page.getByRole("navigation").getByText("Campaigns").click();
    await button(page, "Refresh campaigns").click();
    await fundThroughCheckout(page, "5");
    const opening = page.context().waitForEvent("page");
    await button(page, "Open in my browser ↗").click();
    const checkoutTab = await opening;
    const opens = await page.evaluate(() => (window as unknown as { __opens: string[][] }).__opens);
    expect(opens).toHaveLength(1);
    expect(new URL(opens[0][0]).hostname).toBe("checkout.stripe.com");
    expect(opens[0].slice(1)).toEqual(["_blank", "noopener,noreferrer"]);
    await checkoutTab.close();

    await page.getByRole("button", { name: "Account preferences" }).click();
    await button(page, "Sign out").click();
    await region(page, "Sign in").waitFor();
    const logout = await logged((entry) => entry.route === "/auth/v1/logout" && entry.method === "POST" && entry.status === 204);
    expect(logout).toMatchObject({ session_id: grant.session_id, session_ended: true });
    await finish();
  });
});
