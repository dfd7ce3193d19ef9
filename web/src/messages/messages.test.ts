import { describe, expect, it } from "vitest";
import { ERROR_MAP } from "./error-map";
import { errorText, statusText } from "./error-text";
import { isNotOffered } from "./not-offered";
import { isSessionError } from "./session-errors";
import { STATUS_MAP } from "./status-map";

const NETWORK = "Could not reach the service. Check your connection and retry.";

describe("error text rule", () => {
  it.each<[string, unknown, string]>([
    ["a mapped code inside an Error", new Error("device_limit"), "Your account has reached its device limit. Revoke an unused registration in Preferences."],
    ["a raw native code", "unsupported_browser_destination", ERROR_MAP.unsupported_browser_destination],
    ["Failed to fetch", new TypeError("Failed to fetch"), NETWORK],
    ["NetworkError in any case", "networkerror when attempting to fetch resource.", NETWORK],
    ["Load failed anywhere", "TypeError: Load failed", NETWORK],
    ["the configuration text", "Service configuration is incomplete.", "This feature is not available yet. Please try again later."],
    ["a raw text", "Untrusted window.", "Untrusted window."],
    ["an object", { message: "Request too large." }, "Request too large."],
    ["an inherited property name", "constructor", "constructor"],
  ])("%s", (_name, reason, text) => {
    expect(errorText(reason)).toBe(text);
  });

  it("the map is consulted before the network test", () => {
    expect(errorText("promo_pool_exhausted")).toBe(ERROR_MAP.promo_pool_exhausted);
  });
});

describe("status text rule", () => {
  it.each([
    ["invalid_session", "Your session has expired. Sign in again."],
    ["macOS outside the reviewed security baseline; update macOS to resume ads", "macOS outside the reviewed security baseline; update macOS to resume ads"],
    ["Sponsored placement is visible.", "Sponsored placement is visible."],
  ])("%s", (message, text) => {
    expect(statusText(message)).toBe(text);
  });
});

// Every status text, and every error text that is worded exactly, as a person reads it.
const STATUS_TEXTS: [string, string][] = [
  ["no_inventory", "No new ads are available right now. We’ll check again shortly."],
  ["daily_limit", "You’ve reached today’s paid display limit. New paid displays resume tomorrow."],
  ["frequency_limit", "Taking a break between ads. Delivery will resume automatically."],
  ["active_placement", "A display is already active on one of your devices."],
  ["ad_clicked", "Opening the offer inside Orvane…"],
  ["ads are paused", "Ads are paused. Resume whenever you like."],
  ["test delivery is running", "A test preview is running. It does not earn money."],
  ["quiet hours", "Quiet hours are on. Ads will resume when they end."],
  ["computer is asleep; ads will resume after waking", "Ads will resume when your computer wakes up."],
  ["screen is locked; ads will resume after unlocking", "Ads will resume when you unlock your computer."],
  ["waiting for recent keyboard or mouse activity", "Ads will resume when you’re using your computer."],
  [
    "menu bar is hidden or crowded; waiting until it is available",
    "Make room in your menu bar, or choose Notification card in Ad settings. Ads resume when the full ad is visible.",
  ],
  ["waiting for the selected display interval", "The next ad will follow your selected frequency."],
  ["waiting for the next server check", "Checking for the next eligible ad shortly."],
  [
    "waiting for policy review",
    "Ads are waiting until the current Terms are reviewed. After agreeing, turn ads off and on again to resume.",
  ],
];

const QUOTED_ERROR_TEXTS: [string, string][] = [
  ["invalid_session", "Your session has expired. Sign in again."],
  ["account_suspended", "This account is paused. Contact support to resolve it."],
  ["account_closure_requested", "Account deletion is being reviewed. Resolve your balances or contact Support."],
  ["obsolete_request", "This request no longer applies. Continue with your current sign-in."],
  ["mfa_required", "This action needs a verification code from your authenticator. Enter the code to continue."],
  ["policy_required", "The current Terms and Privacy Policy need your review first. Open the review to continue."],
  ["offer_save_limit", "You have 500 saved offers. Remove one before saving another."],
  ["destination_check_unavailable", "We could not complete the safety check. Please retry shortly."],
  ["campaign_limit", "You have 100 active campaigns. Archive an unused campaign to make room."],
  ["report_range_invalid", "Choose a date range of up to 93 days."],
  ["device_limit", "Your account has reached its device limit. Revoke an unused registration in Preferences."],
  ["live_mode_not_ready", "Real-money transactions are not available in this build yet."],
  ["idempotency_conflict", "This request was already used with different details. Refresh before trying again."],
  ["Preview expired.", "This preview has ended. Close it and open the ad again."],
  ["mfa_fresh_required", "Your verification has expired. Verify once more with your authenticator, then continue."],
  [
    "mfa_persistence_pending",
    "The service accepted your code, but this device could not save the update yet. Retry saving it.",
  ],
];

describe("worded texts", () => {
  it("the status map holds exactly the listed messages", () => {
    expect(Object.keys(STATUS_MAP)).toEqual(STATUS_TEXTS.map(([message]) => message));
  });

  it.each(STATUS_TEXTS)("status %j reads %j", (message, text) => {
    expect(statusText(message)).toBe(text);
  });

  it.each(QUOTED_ERROR_TEXTS)("error %j reads %j", (code, text) => {
    expect(errorText(code)).toBe(text);
    expect(statusText(code)).toBe(text);
  });
});

describe("error map", () => {
  it("holds the 81 codes and the three raw native codes, each a finished sentence", () => {
    expect(Object.keys(ERROR_MAP)).toHaveLength(84);
    for (const text of Object.values(ERROR_MAP)) expect(text).toMatch(/^[A-Z].*\.$/);
  });
});

describe("text classes", () => {
  it.each([
    ["invalid_session", true],
    ["Sign in to continue.", true],
    ["Invalid session.", true],
    ["Session expired. Sign in again.", true],
    ["Your session expired. Sign in again.", true],
    ["Your session has expired. Sign in again.", true],
    ["invalid_session ", false],
    ["Session changed. Please retry.", false],
  ])("session error %j: %s", (text, expected) => {
    expect(isSessionError(text)).toBe(expected);
  });

  it.each([
    ["Unknown command.", true],
    ["Unsupported command.", true],
    ["This action is not part of the interactive demo.", true],
    ["Request too large.", false],
  ])("not offered %j: %s", (text, expected) => {
    expect(isNotOffered(text)).toBe(expected);
  });
});
