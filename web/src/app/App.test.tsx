// The workspace page in jsdom on the mock bridge: the roads that go on after a failure.
import { act } from "react";
import { afterEach, describe, expect, it } from "vitest";
import type { Rendered } from "../testing/render";
import { ACCOUNT, accountBadge, button, openWorkspace, pageText, press, PROMO, region, releaseAndRestore, settle } from "../testing/workspace-page";

const bridge = window.__mockBridge!;
const TOUCHED = [
  "app_info",
  "api_call:me",
  "api_call:promo_status",
  "api_call:offers_page",
  "api_call:contacts_page",
  "api_call:ad_report",
  "api_call:campaign_outcomes",
  "api_call:growth_advertiser_status",
  "api_call:growth_account_status",
  "api_call:account_access",
  "api_call:campaigns",
];
const OTHER_ACCOUNT = { ...ACCOUNT, user_id: "user-2" };
const REPORT = { from: "2026-03-01", to: "2026-03-30", summary: { completed: 0, clicked: 0, spend_micros: 0, earnings_micros: 0 } };
const OUTCOMES = {
  summary: { unique_reach: 0, saved_offers: 0, contact_requests: 0, cash_spend_micros: 0, cost_per_paid_contact_micros: null, paid_contact_requests: 0 },
  delivery: [],
};
const commandCount = (command: string) => bridge.calls().filter((call) => call.command === command).length;

let view: Rendered | null = null;

async function open(path = "/") {
  history.replaceState(null, "", path);
  view = await openWorkspace();
}

function signedIn() {
  bridge.reply("api_call:me", { ok: ACCOUNT });
  bridge.reply("api_call:promo_status", { ok: PROMO });
}

afterEach(() => {
  view?.unmount();
  view = null;
  releaseAndRestore(TOUCHED);
  history.replaceState(null, "", "/");
});

describe("Sign out on Workspace recovery, with no app info", () => {
  it("runs start-up again: the recovery panel while app_info fails, then the sign-in panel, then the workspace", async () => {
    signedIn();
    bridge.reply("app_info", { error: "The native service is not ready." });
    await open();
    expect(region("Workspace recovery")?.textContent).toContain("The native service is not ready.");

    const attempts = commandCount("app_info");
    await press("Sign out", region("Workspace recovery")!);
    expect(commandCount("app_info")).toBeGreaterThan(attempts);
    expect(region("Workspace recovery")?.textContent).toContain("The native service is not ready.");

    bridge.restore("app_info");
    bridge.reply("api_call:me", { error: "invalid_session" });
    await press("Sign out", region("Workspace recovery")!);
    expect(region("Workspace recovery")).toBeNull();
    expect(region("Sign in")).not.toBeNull();

    bridge.reply("api_call:me", { ok: ACCOUNT });
    await press("Continue with Google");
    expect(region("Sign in")).toBeNull();
    expect(accountBadge()).toBe("Test account");
  });
});

describe("an unreadable report reply", () => {
  it.each([
    ["null", null],
    ["a text", "report"],
    ["an error member", { error: "report_unavailable" }],
    ["no summary", { from: "2026-03-01", to: "2026-03-30", daily: [] }],
  ])("(%s) is a failure, and Refresh report then shows the report", async (_name, reply) => {
    signedIn();
    bridge.reply("api_call:ad_report", { ok: reply });
    await open("/?tab=Reports");
    expect(pageText()).toContain("We couldn’t load your report. Your balances are unaffected.");
    expect(pageText()).not.toContain("Room for your first display.");

    bridge.reply("api_call:ad_report", { ok: REPORT });
    await press("Refresh report");
    expect(pageText()).not.toContain("We couldn’t load your report.");
    expect(pageText()).toContain("Room for your first display.");
  });
});

describe("an unreadable campaign outcomes reply", () => {
  it.each([
    ["null", null],
    ["a list", []],
    ["an error member", { error: "outcomes_unavailable" }],
    ["no summary", { delivery: [] }],
  ])("(%s) is a failure, and Refresh report then shows the outcomes", async (_name, reply) => {
    signedIn();
    bridge.reply("api_call:growth_advertiser_status", { ok: { version: 1, paid_continuation: true, offer_perks: true, outcome_reports: true } });
    bridge.reply("api_call:ad_report", { ok: REPORT });
    bridge.reply("api_call:campaign_outcomes", { ok: reply });
    await open("/?tab=Reports");
    expect(pageText()).toContain("Campaign outcomes could not be loaded. Refresh the report to retry.");
    expect(pageText()).not.toContain("People and interest in your offer.");

    bridge.reply("api_call:campaign_outcomes", { ok: OUTCOMES });
    await press("Refresh report");
    expect(pageText()).not.toContain("Campaign outcomes could not be loaded.");
    expect(pageText()).toContain("People and interest in your offer.");
  });
});

describe("the community panel", () => {
  const STATUS = {
    measurement_consent: false,
    referral_accepted: false,
    rewards_enabled: false,
    referral_code: null,
    invited_accounts: 0,
    qualified_accounts: 0,
  };

  it("a successful Retry clears the failure notice", async () => {
    signedIn();
    const info = (await window.webkit!.messageHandlers!.orvane!.postMessage({ key: "mock-bridge-key-0123456789abcdef", command: "app_info", args: {} })) as {
      ok: Record<string, unknown>;
    };
    bridge.reply("app_info", { ok: { ...info.ok, supabase_url: "https://project.backend.example.test" } });
    bridge.reply("api_call:growth_account_status", { error: "Service temporarily unavailable." });
    await open("/?tab=Preferences");
    const panel = () => region("Help shape Orvane")!;
    expect(panel().textContent).toContain("Community settings are unavailable. Your ads and balances are unaffected.");

    bridge.reply("api_call:growth_account_status", { ok: STATUS });
    await press("Retry", panel());
    expect(button("Create invitation link", panel())).not.toBeNull();
    expect(panel().textContent).not.toContain("Community settings are unavailable.");
    expect(panel().querySelector('[role="alert"]')).toBeNull();
  });
});

describe("the Offers view after a session change", () => {
  it("starts afresh for the next account: the first account's error is not shown to it", async () => {
    signedIn();
    bridge.reply("api_call:offers_page", { error: "Service temporarily unavailable." });
    bridge.reply("api_call:contacts_page", { ok: { items: [], next_offset: null } });
    await open("/?tab=Offers");
    expect(region("Saved offers")?.textContent).toContain("Service temporarily unavailable.");

    act(() => bridge.emit("engine", { message: "invalid_session", data: null }));
    await settle();
    await press("Sign in again");
    bridge.reply("api_call:me", { ok: OTHER_ACCOUNT });
    bridge.hold("api_call:offers_page");
    await press("Continue with Google");
    expect(region("Saved offers")?.textContent).toContain("Loading offers…");
    expect(pageText()).not.toContain("Service temporarily unavailable.");
  });
});

describe("a restricted account", () => {
  it.each(["Overview", "Campaigns", "Earnings", "Preferences"])("asking for %s sees Support's page: heading, no heading action, active entry", async (tab) => {
    bridge.reply("api_call:me", { error: "account_suspended" });
    bridge.reply("api_call:account_access", { ok: { ...ACCOUNT, restricted: true } });
    await open(`/?tab=${tab}`);
    const supportPage = () => {
      expect(document.querySelector("h1")?.textContent).toBe("Help when you need it.");
      expect(document.querySelector(".page-heading .eyebrow")?.textContent).toBe("Support");
      expect(button("New campaign")).toBeNull();
      expect(document.querySelector('nav [aria-current="page"]')?.getAttribute("aria-label")).toBe("Support");
    };
    supportPage();

    // Another entry of the sidebar leads to the same page.
    await press("Reports", document.querySelector("nav")!);
    supportPage();
  });
});

describe("the Reports tab", () => {
  const CAMPAIGN = { id: "3f1c2b4a-5d6e-4f70-8a91-b2c3d4e5f607", headline: "Fresh coffee", state: "paused", funding_source: "paid", funded_micros: 0 };
  const CREDIT = { can_claim: true, promotion: { credit_micros: 50_000_000 }, claim: null };
  const campaignChoices = () => [...document.querySelectorAll('[aria-label="Report filters"] select')].flatMap((select) => [...select.querySelectorAll("option")].map((option) => option.textContent));
  const actions = () => bridge.calls().filter((call) => call.command === "api_call").map((call) => call.args.action);

  it("lists the campaigns without the Campaigns tab, then the launch credit; a failed list is retried", async () => {
    bridge.reply("api_call:me", { ok: ACCOUNT });
    bridge.reply("api_call:promo_status", { ok: CREDIT });
    bridge.reply("api_call:ad_report", { ok: REPORT });
    bridge.reply("api_call:campaigns", { error: "Service temporarily unavailable." });
    const before = actions().length;
    await open("/?tab=Reports");
    expect(pageText()).toContain("Service temporarily unavailable.");
    expect(actions().slice(before)).not.toContain("promo_status");

    bridge.reply("api_call:campaigns", { ok: [CAMPAIGN] });
    const retried = actions().length;
    await press("Retry loading");
    expect(campaignChoices()).toContain("Fresh coffee");
    const loaded = actions().slice(retried);
    expect(loaded.indexOf("campaigns")).toBeGreaterThanOrEqual(0);
    expect(loaded.indexOf("promo_status")).toBeGreaterThan(loaded.indexOf("campaigns"));
    expect(button("Claim credit")).not.toBeNull();
  });
});

describe("a newcomer's page", () => {
  it("shows the sign-in panel above the update panel, which start-up only disables", async () => {
    bridge.reply("api_call:me", { error: "invalid_session" });
    bridge.hold("app_info");
    await open();
    expect(region("App updates")).not.toBeNull();
    expect(button("Check for updates", region("App updates")!)?.disabled).toBe(true);

    bridge.release("app_info");
    await settle();
    const [signIn, updates] = [region("Sign in")!, region("App updates")!];
    expect(signIn.compareDocumentPosition(updates) & Node.DOCUMENT_POSITION_FOLLOWING).toBeTruthy();
    expect(button("Check for updates", updates)?.disabled).toBe(false);
  });
});
