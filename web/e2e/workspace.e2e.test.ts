// The workspace page on the mock bridge: start-up, the tab choice, sign-in and its recovery roads,
// and the server sign-out notice.
import { join } from "node:path";
import { describe, expect, it } from "vitest";
import { SCREENSHOTS, useHarness } from "./harness";
import { ACCOUNT, bridge, button, opened, region, SIGNED_IN, SIGNED_OUT } from "./workspace-page";

const harness = useHarness();

describe("tab choice", () => {
  it.each([
    ["?tab=Reports", "Reports", "See where your attention goes."],
    ["?tab=reports", "Overview", "Make room for something worthwhile."],
  ])("%s starts on %s, and changing tabs keeps the address", async (query, tab, title) => {
    const { page, finish } = await harness.open(`/${query}`, { overrides: SIGNED_IN });
    await opened(page);
    await expect(page.locator(".page-heading .eyebrow").textContent()).resolves.toBe(tab);
    await expect(page.getByRole("heading", { level: 1 }).textContent()).resolves.toBe(title);
    await page.getByRole("navigation", { name: "Main navigation" }).getByRole("button", { name: "Earnings" }).click();
    await expect(page.locator(".page-heading .eyebrow").textContent()).resolves.toBe("Earnings");
    expect(new URL(page.url()).search).toBe(query);
    await finish();
  });
});

describe("signed in", () => {
  it("shows the account label, the badges and the test-mode notice", async () => {
    const { page, finish } = await harness.open("/", { overrides: SIGNED_IN });
    await opened(page);
    await expect(page.locator(".account-badge").textContent()).resolves.toBe("Test account");
    await expect(page.locator(".page-statuses .badge-label").allTextContents()).resolves.toEqual([
      "Ads paused",
      "Menu bar ads",
      "Offers stay in the app",
    ]);
    await expect(page.getByRole("status").filter({ hasText: "TEST MODE" }).textContent()).resolves.toBe(
      "TEST MODE All balances are simulated. They cannot be withdrawn as real money.",
    );
    expect(await region(page, "Sign in").count()).toBe(0);
    await page.screenshot({ path: join(SCREENSHOTS, "workspace-signed-in.png") });
    await finish();
  });

  it("offers the launch credit in the sidebar; claiming it switches to Campaigns with its notice", async () => {
    const promotion = { credit_micros: 5_000_000 };
    const { page, finish } = await harness.open("/", {
      overrides: {
        ...SIGNED_IN,
        "api_call:promo_status": { ok: { can_claim: true, promotion, claim: null } },
        "api_call:campaigns": { ok: [] },
      },
    });
    await opened(page);
    const ticket = page.locator(".sidebar .credit-ticket");
    await expect(ticket.locator(".credit-ticket-amount").textContent()).resolves.toBe("€5");
    await bridge.reply(page, "api_call:promo_status", {
      ok: { can_claim: false, promotion, claim: { id: "claim-1", state: "claimed", expires_at: "2026-04-01T00:00:00Z", promotion: { credit_micros: 5_000_000, name: "Launch" } } },
    });
    await button(page, "Claim credit").click();
    await page.getByRole("status").filter({ hasText: "Credit claimed. Create your campaign below to use it." }).waitFor();
    await expect(page.locator(".page-heading .eyebrow").textContent()).resolves.toBe("Campaigns");
    expect(await ticket.count()).toBe(0);
    expect(await bridge.count(page, "api_call:promo_claim")).toBe(1);
    await finish();
  });

  it("an engine message invalid_session shows Sign-in recovery; Sign in again signs out to the sign-in panel", async () => {
    const { page, finish, checkAccessibility } = await harness.open("/", { overrides: SIGNED_IN });
    await opened(page);
    await bridge.emit(page, "invalid_session");
    const recovery = region(page, "Sign-in recovery");
    await recovery.waitFor();
    await expect(recovery.getByRole("heading").textContent()).resolves.toBe("Sign in to continue.");
    await page.screenshot({ path: join(SCREENSHOTS, "workspace-sign-in-recovery.png") });
    await checkAccessibility("Sign-in recovery");
    await button(page, "Sign in again").click();
    await region(page, "Sign in").waitFor();
    expect(await recovery.count()).toBe(0);
    expect(await bridge.count(page, "sign_out")).toBe(1);
    await expect(button(page, "Continue with Google").isEnabled()).resolves.toBe(true);
    await expect(page.locator(".account-badge").textContent()).resolves.toBe("Sign in to your account");
    await finish();
  });

  it("an unconfirmed sign-out shows the pending notice; a confirmed retry removes it", async () => {
    const { page, finish } = await harness.open("/", { overrides: { ...SIGNED_IN, sign_out: { ok: "unconfirmed" }, retry_sign_out: { ok: "pending" } } });
    await opened(page);
    await bridge.emit(page, "invalid_session");
    await button(page, "Sign in again").click();
    const pending = page.getByRole("alert").filter({ hasText: "Server sign-out is pending." });
    await pending.waitFor();
    await expect(pending.locator(".notice-body").textContent()).resolves.toBe(
      "Server sign-out is pending. Keep the app open and retry when online. If you close it first, contact Support to end the remaining session.",
    );
    await button(page, "Retry server sign-out").click();
    await page.waitForFunction(() => window.__mockBridge!.calls().some((call) => call.command === "retry_sign_out"));
    await expect(pending.count()).resolves.toBe(1);
    await bridge.reply(page, "retry_sign_out", { ok: "confirmed" });
    await button(page, "Retry server sign-out").click();
    await pending.waitFor({ state: "detached" });
    await finish();
  });
});

describe("start-up", () => {
  it("a failing app_info shows Workspace recovery, and its retry opens the workspace", async () => {
    const { page, finish, checkAccessibility } = await harness.open("/", { overrides: { ...SIGNED_IN, app_info: { error: "The native service is not ready." } } });
    const recovery = region(page, "Workspace recovery");
    await recovery.waitFor();
    await expect(recovery.getByRole("heading").textContent()).resolves.toBe("Your workspace could not open.");
    await expect(recovery.getByRole("alert").textContent()).resolves.toBe("The native service is not ready.");
    await expect(recovery.getByRole("button").allTextContents()).resolves.toEqual(["Retry opening workspace", "Sign out"]);
    await page.screenshot({ path: join(SCREENSHOTS, "workspace-recovery.png") });
    await checkAccessibility("Workspace recovery");
    await bridge.restore(page, "app_info");
    await button(page, "Retry opening workspace").click();
    await recovery.waitFor({ state: "detached" });
    await expect(page.locator(".account-badge").textContent()).resolves.toBe("Test account");
    await finish();
  });
});

describe("start-up failed, then Sign out", () => {
  it("leads to the sign-in panel, and signing in opens the workspace, all without a reload", async () => {
    const { page, finish } = await harness.open("/", { overrides: { ...SIGNED_OUT, app_info: { error: "The native service is not ready." } } });
    const recovery = region(page, "Workspace recovery");
    await recovery.waitFor();
    // Gone if the page were loaded again.
    await page.evaluate(() => Object.assign(window, { __sameDocument: true }));
    await bridge.restore(page, "app_info");
    await recovery.getByRole("button", { name: "Sign out" }).click();
    await region(page, "Sign in").waitFor();
    expect(await recovery.count()).toBe(0);
    expect(await bridge.count(page, "sign_out")).toBe(1);
    await page.screenshot({ path: join(SCREENSHOTS, "workspace-recovery-signed-out.png") });

    await bridge.reply(page, "api_call:me", { ok: ACCOUNT });
    await button(page, "Continue with Google").click();
    await region(page, "Sign in").waitFor({ state: "detached" });
    await expect(page.locator(".account-badge").textContent()).resolves.toBe("Test account");
    expect(await page.evaluate(() => (window as unknown as { __sameDocument?: boolean }).__sameDocument)).toBe(true);
    await finish();
  });
});

describe("sign-in panel", () => {
  it("after a signed-in Google sign-in whose account load failed, retries without a second sign-in", async () => {
    const { page, finish } = await harness.open("/", { overrides: SIGNED_OUT });
    await region(page, "Sign in").waitFor();
    await page.screenshot({ path: join(SCREENSHOTS, "workspace-sign-in.png") });
    await bridge.reply(page, "api_call:me", { error: "Service temporarily unavailable." });
    await button(page, "Continue with Google").click();
    await page.getByRole("alert").filter({ hasText: "Service temporarily unavailable." }).waitFor();
    await expect(region(page, "Sign in").getByRole("paragraph").first().textContent()).resolves.toBe(
      "Your account is connected. Retry opening your workspace to continue.",
    );
    await bridge.reply(page, "api_call:me", { ok: ACCOUNT });
    await button(page, "Retry opening workspace").click();
    await region(page, "Sign in").waitFor({ state: "detached" });
    expect(await bridge.count(page, "google_sign_in")).toBe(1);
    await expect(page.locator(".account-badge").textContent()).resolves.toBe("Test account");
    await finish();
  });

  it("Cancel sign-in ends the running sign-in and the panel returns to Continue with Google", async () => {
    const { page, finish } = await harness.open("/", { overrides: SIGNED_OUT });
    await region(page, "Sign in").waitFor();
    await bridge.hold(page, "google_sign_in");
    await button(page, "Continue with Google").click();
    await expect(button(page, "Waiting for Google…").isDisabled()).resolves.toBe(true);
    await page.getByRole("status").filter({ hasText: "Finish signing in with Google in your browser." }).waitFor();
    await button(page, "Cancel sign-in").click();
    await page.waitForFunction(() => window.__mockBridge!.calls().some((call) => call.command === "google_cancel"));
    // The native side answers the running sign-in once it is cancelled.
    await bridge.release(page, "google_sign_in", { error: "Google sign-in was cancelled." });
    await page.getByRole("alert").filter({ hasText: "Google sign-in was cancelled." }).waitFor();
    await expect(button(page, "Continue with Google").isEnabled()).resolves.toBe(true);
    expect(await button(page, "Cancel sign-in").count()).toBe(0);
    await finish();
  });

  it("a second operation started while one runs does nothing", async () => {
    const { page, finish } = await harness.open("/", { overrides: SIGNED_OUT });
    await region(page, "Sign in").waitFor();
    await bridge.hold(page, "google_sign_in");
    // Two presses in one task: the second comes before the page re-rendered the button disabled.
    await page.locator(".google-button").evaluate((element: HTMLButtonElement) => {
      element.click();
      element.click();
    });
    await expect(page.locator(".google-button").isDisabled()).resolves.toBe(true);
    await bridge.release(page, "google_sign_in");
    await region(page, "Sign in").waitFor({ state: "detached" });
    expect(await bridge.count(page, "google_sign_in")).toBe(1);
    await finish();
  });
});

describe("layout in a narrower window", () => {
  it("the heading's action and the header's platform keep one line while the title wraps", async () => {
    const heights = async (width: number) => {
      const { page, finish } = await harness.open("/", { overrides: SIGNED_OUT, viewport: { width, height: 700 } });
      await region(page, "Sign in").waitFor();
      const measured = await page.evaluate(() =>
        [".page-heading > .button", ".header-platform", ".page-heading h1"].map((selector) =>
          Math.round(document.querySelector(selector)!.getBoundingClientRect().height),
        ),
      );
      await finish();
      return measured;
    };
    const [wide, narrow] = [await heights(1280), await heights(1040)];
    expect(narrow.slice(0, 2)).toEqual(wide.slice(0, 2));
    expect(narrow[2]).toBeGreaterThan(wide[2]);
  });
});
