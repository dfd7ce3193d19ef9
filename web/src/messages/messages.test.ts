import { describe, expect, it } from "vitest";
import { ERROR_MAP } from "./error-map";
import { errorText, statusText } from "./error-text";
import { isNotOffered } from "./not-offered";
import { isSessionError } from "./session-errors";

const NETWORK = "Could not reach the service. Check your connection and retry.";

describe("error text rule", () => {
  it.each<[string, unknown, string]>([
    ["a mapped code", "obsolete_request", "This request no longer applies. Continue with your current sign-in."],
    ["a mapped code inside an Error", new Error("device_limit"), "Your account has reached its device limit. Revoke an unused registration in Preferences."],
    ["a mapped sentence", "Preview expired.", "This preview has ended. Close it and open the ad again."],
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
    ["no_inventory", "No new ads are available right now. We’ll check again shortly."],
    ["invalid_session", "Your session has expired. Sign in again."],
    ["macOS outside the reviewed security baseline; update macOS to resume ads", "macOS outside the reviewed security baseline; update macOS to resume ads"],
    ["Sponsored placement is visible.", "Sponsored placement is visible."],
    ["waiting for policy review", "Ads are waiting until the current Terms are reviewed. After agreeing, turn ads off and on again to resume."],
  ])("%s", (message, text) => {
    expect(statusText(message)).toBe(text);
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
