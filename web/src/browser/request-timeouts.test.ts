import { describe, expect, it } from "vitest";
import { actionTimeoutMs } from "./request-timeouts";

describe("direct request time-outs", () => {
  it.each<[string, number]>([
    ["checkout", 75_000],
    ["payout_onboard", 75_000],
    ["payout_refresh", 75_000],
    ["refund_request", 75_000],
    ["preview_campaign", 35_000],
    ["me", 25_000],
    ["campaign_preview", 25_000],
  ])("%s waits %i ms", (action, ms) => {
    expect(actionTimeoutMs(action)).toBe(ms);
  });
});
