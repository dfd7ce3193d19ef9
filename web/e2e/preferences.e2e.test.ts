// The Preferences tab on the mock bridge: the session list's check and counts, revoking this Mac,
// the display style's sound toggle and the update panel's progress and failures.
import type { Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { startHarness, type Harness } from "./harness";
import type { MockReply } from "../src/testing/mock-bridge";
import { bridge, button, opened, region, SIGNED_IN } from "./workspace-page";

let harness: Harness;

beforeAll(async () => {
  harness = await startHarness();
});

afterAll(async () => {
  await harness?.close();
});

const THIS_MAC = "7b0c1f4e-8d2a-4c55-9a1e-3f6b2d9c0a11";
const sessionId = (index: number) => `00000000-0000-4000-8000-${String(index).padStart(12, "0")}`;
const session = (index: number, current = index === 0) => ({
  id: sessionId(index),
  current,
  label: `Session ${index}`,
  created_at: "2026-12-01T10:00:00Z",
  updated_at: "2026-12-02T10:00:00.5+01:00",
  expires_at: null,
});
const sessionList = (items: ReturnType<typeof session>[], total = items.length, more = total > 50) => ({
  current_session_id: items.find((item) => item.current)?.id ?? sessionId(0),
  items,
  total,
  more,
});
const sessions = (count: number) => Array.from({ length: count }, (_, index) => session(index));

const DEVICES = {
  active_count: 2,
  limit: 3,
  current: { revoked_at: null },
  items: [
    { id: THIS_MAC, label: "Studio Mac", platform: "macos", revoked_at: null },
    { id: "device-2", label: "Laptop", platform: "macos", revoked_at: null },
  ],
};

const preferencesPage = async (overrides: Record<string, MockReply> = {}) => {
  const opening = await harness.open("/?tab=Preferences", {
    overrides: {
      ...SIGNED_IN,
      "api_call:devices": { ok: DEVICES },
      "api_call:sessions_page": { ok: sessionList(sessions(2)) },
      ...overrides,
    },
  });
  await opened(opening.page);
  return opening;
};

const sessionsRegion = (page: Page) => region(page, "Sign-in sessions");

describe("the session list", () => {
  const swapped = sessions(3);
  [swapped[0], swapped[1]] = [session(1, false), session(0, true)];
  const twoCurrent = [session(0), session(1, true)];

  it.each([
    ["51 items", sessionList(sessions(51), 51, true)],
    ["the current session second", sessionList(swapped)],
    ["two current sessions", sessionList(twoCurrent)],
    ["more with 49 items", sessionList(sessions(49), 73, true)],
  ])("with %s is refused", async (_, list) => {
    const { page, finish } = await preferencesPage({ "api_call:sessions_page": { ok: list } });
    await sessionsRegion(page).getByText("The session list could not be read. Use Check sessions to retry.").waitFor();
    expect(await sessionsRegion(page).getByRole("table").count()).toBe(0);
    expect(await button(page, "Sign out other sessions").isDisabled()).toBe(true);
    await finish();
  });

  it("with sessions left out counts them and asks to sign out every other one", async () => {
    const { page, finish } = await preferencesPage({ "api_call:sessions_page": { ok: sessionList(sessions(50), 73, true) } });
    const section = sessionsRegion(page);
    await section.getByText("Signed-in sessions for this account: 73.").waitFor();
    await section
      .getByText("The oldest 23 sessions are not listed. Signing out other sessions covers every session except this one.")
      .waitFor();
    expect(await section.getByRole("row").count()).toBe(51);
    await button(page, "Sign out other sessions").click();
    const dialog = page.getByRole("dialog", { name: "Sign out 72 other sessions?" });
    await dialog
      .getByText(
        "Every sign-in except this one is signed out, including 23 not listed above. The sign-in service applies this when it processes the request, so a sign-in created at that moment can also be affected.",
      )
      .waitFor();
    await finish();
  });
});

describe("signing out other sessions", () => {
  it.each([
    ["confirmed", { ok: { confirmed: true } }, "Other sessions were signed out. This session stays signed in.", 2],
    [
      "not confirmed",
      { ok: { confirmed: false } },
      "The service did not confirm signing out other sessions, so the request may or may not have been applied. Use “Check sessions” to see the current state — nothing was retried automatically.",
      1,
    ],
    [
      "failed",
      { error: "network_error" },
      "The service did not confirm signing out other sessions, so the request may or may not have been applied. Use “Check sessions” to see the current state — nothing was retried automatically.",
      1,
    ],
  ] as const)("%s shows its outcome, reloading only after a confirmation", async (_, reply, text, loads) => {
    const { page, finish } = await preferencesPage({ "api_call:sign_out_others": reply });
    const section = sessionsRegion(page);
    await section.getByText("Signed-in sessions for this account: 2.").waitFor();
    await button(page, "Sign out other sessions").click();
    await page.getByRole("dialog", { name: "Sign out 1 other session?" }).getByRole("button", { name: "Sign out" }).click();
    await section.getByText(text).waitFor();
    await page.getByRole("dialog").waitFor({ state: "detached" });
    await expect.poll(() => bridge.count(page, "api_call:sessions_page")).toBe(loads);
    expect(await bridge.count(page, "api_call:sign_out_others")).toBe(1);
    await finish();
  });
});

describe("the device list", () => {
  it("marks this computer's row and shows each label and platform as the backend gives them", async () => {
    const { page, finish } = await preferencesPage();
    const rows = region(page, "Your devices").getByRole("row");
    await rows.nth(2).waitFor();
    expect(await rows.allInnerTexts()).toEqual(["Device\tStatus\tAction", "Studio Mac\nmacOS · This computer\tActive\tRevoke", "Laptop\nmacOS\tActive\tRevoke"]);
    await finish();
  });
});

describe("revoking this Mac", () => {
  const revokeThisMac = async (page: Page) => {
    await button(page, "Revoke Studio Mac").click();
    await page.getByRole("dialog", { name: "Revoke Studio Mac?" }).getByRole("button", { name: "Revoke device" }).click();
  };
  const commandsInOrder = (page: Page) =>
    page.evaluate(() =>
      window
        .__mockBridge!.calls()
        .map((call) => (call.command === "api_call" ? String(call.args.action) : call.command))
        .filter((name) => name === "preferences_set" || name === "revoke_device"),
    );

  it("pauses delivery before the request", async () => {
    const { page, finish } = await preferencesPage();
    await bridge.hold(page, "api_call:revoke_device");
    await revokeThisMac(page);
    await expect.poll(() => commandsInOrder(page)).toEqual(["preferences_set", "revoke_device"]);
    const saved = await page.evaluate(() => window.__mockBridge!.calls().find((call) => call.command === "preferences_set")?.args);
    expect(saved).toMatchObject({ preferences: { enabled: false } });
    await bridge.release(page, "api_call:revoke_device", { ok: null });
    await region(page, "Your devices").getByText("Device registration revoked.").waitFor();
    await finish();
  });

  it("keeps the pause when the request fails", async () => {
    const { page, finish } = await preferencesPage({ "api_call:revoke_device": { error: "device_unavailable" } });
    await revokeThisMac(page);
    await expect.poll(() => commandsInOrder(page)).toEqual(["preferences_set", "revoke_device"]);
    await expect.poll(() => bridge.count(page, "api_call:devices")).toBe(2);
    expect(await bridge.count(page, "preferences_set")).toBe(1);
    await finish();
  });
});

describe("the display style", () => {
  it("shows the sound toggle for cards only and leaves sound alone when going back", async () => {
    const { page, finish } = await preferencesPage();
    const style = page.getByRole("combobox", { name: "Display style" });
    const sound = page.getByRole("switch", { name: "Notification sound" });
    await style.waitFor();
    expect(await sound.count()).toBe(0);
    await bridge.reply(page, "app_info", await appInfoWith(page, { mode: "card" }));
    await style.selectOption("card");
    await sound.waitFor();
    await bridge.reply(page, "app_info", await appInfoWith(page, { mode: "menu" }));
    await style.selectOption("menu");
    await sound.waitFor({ state: "detached" });
    const saved = await page.evaluate(() =>
      window.__mockBridge!.calls().filter((call) => call.command === "preferences_set").map((call) => call.args.preferences),
    );
    expect(saved).toMatchObject([
      { mode: "card", sound: true },
      { mode: "menu", sound: true },
    ]);
    await finish();
  });
});

// The app info the mock answers, with some of its preferences replaced.
async function appInfoWith(page: Page, preferences: Record<string, unknown>): Promise<MockReply> {
  const info = await page.evaluate(async () => {
    const reply = (await window.webkit!.messageHandlers!.orvane!.postMessage({
      key: "mock-bridge-key-0123456789abcdef",
      command: "app_info",
      args: {},
    })) as { ok: { preferences: Record<string, unknown> } };
    return reply.ok;
  });
  return { ok: { ...info, preferences: { ...info.preferences, ...preferences } } };
}

describe("installing an update", () => {
  it.each([
    ["a known total", { stage: "downloading", downloaded: 2_500_000, total: 10_000_000 }, "25% downloaded"],
    ["no total", { stage: "downloading", downloaded: 2_500_000, total: null }, "Downloading the signed update…"],
  ])("with %s shows the download", async (_, progress, text) => {
    const { page, finish } = await preferencesPage({ software_update_check: { ok: { version: "0.2.0", notes: "Fixes." } } });
    const panel = region(page, "App updates");
    await panel.getByText("Version 0.1.6").waitFor();
    await button(page, "Check for updates").click();
    await bridge.hold(page, "software_update_install");
    await button(page, "Install 0.2.0 and restart").click();
    await button(page, "Downloading update…").waitFor();
    await page.evaluate((message) => window.__mockBridge!.sendProgress(message), progress);
    await panel.getByText(text, { exact: true }).waitFor();
    await page.evaluate(() => window.__mockBridge!.sendProgress({ stage: "installing" }));
    await button(page, "Installing and restarting…").waitFor();
    await bridge.release(page, "software_update_install", { ok: null });
    await finish();
  });
});

describe("the update panel's answers", () => {
  const OFFER = { ok: { version: "0.2.0", notes: "Fixes." } };

  it("says so when no newer version is offered", async () => {
    const { page, finish } = await preferencesPage({ software_update_check: { ok: null } });
    const panel = region(page, "App updates");
    await panel.getByText("Version 0.1.6").waitFor();
    await button(page, "Check for updates").click();
    await panel.getByText("You are using the latest available version.", { exact: true }).waitFor();
    expect(await panel.getByRole("button", { name: /^Install / }).count()).toBe(0);
    await finish();
  });

  it.each(["The update check timed out. Try again.", "An update operation is already running."])("shows its one check-failure notice when the check fails with %j, and a second check can offer", async (native) => {
    const { page, finish } = await preferencesPage({ software_update_check: { error: native } });
    const panel = region(page, "App updates");
    await panel.getByText("Version 0.1.6").waitFor();
    await button(page, "Check for updates").click();
    const notice = "Could not check for updates. Try again when you are online.";
    await panel.getByText(notice, { exact: true }).waitFor();
    expect(await panel.getByText(native).count()).toBe(0);

    await bridge.reply(page, "software_update_check", OFFER);
    await button(page, "Check for updates").click();
    await button(page, "Install 0.2.0 and restart").waitFor();
    expect(await panel.getByText(notice).count()).toBe(0);
    await finish();
  });

  it.each(["The update could not be installed. Quit and reopen the app, then try again.", "The operation could not be completed."])("shows its one failure text when the installation fails with %j, drops the offer, and a new check offers it again", async (native) => {
    const { page, finish } = await preferencesPage({
      software_update_check: OFFER,
      software_update_install: { error: native },
    });
    const panel = region(page, "App updates");
    await panel.getByText("Version 0.1.6").waitFor();
    await button(page, "Check for updates").click();
    const infoReads = await bridge.count(page, "app_info");
    await button(page, "Install 0.2.0 and restart").click();
    const failure = "The update could not be completed. Check again to retry.";
    await panel.getByText(failure, { exact: true }).waitFor();
    expect(await panel.getByText(native).count()).toBe(0);
    expect(await panel.getByRole("button", { name: /^Install / }).count()).toBe(0);
    expect(await panel.getByText("Fixes.", { exact: true }).count()).toBe(0);
    await expect.poll(() => bridge.count(page, "app_info")).toBe(infoReads + 1);

    await button(page, "Check for updates").click();
    await button(page, "Install 0.2.0 and restart").waitFor();
    expect(await panel.getByText(failure).count()).toBe(0);
    await finish();
  });
});
