import { describe, expect, it } from "vitest";
import { advertiserFeaturesOn } from "./useAdvertiserFeatures";

const ALL_ON = { version: 1, paid_continuation: true, offer_perks: true, outcome_reports: true };

describe("advertiserFeaturesOn", () => {
  it.each([
    ["every feature of version 1", ALL_ON, true],
    ["version 2", { ...ALL_ON, version: 2 }, false],
    ["version as text", { ...ALL_ON, version: "1" }, false],
    ["one feature off", { ...ALL_ON, outcome_reports: false }, false],
    ["a feature as text", { ...ALL_ON, offer_perks: "true" }, false],
    ["no reply", null, false],
  ])("%s", (_, reply, on) => {
    expect(advertiserFeaturesOn(reply)).toBe(on);
  });
});
