import { describe, expect, it } from "vitest";
import { readGrowthProfile } from "./growth";

const valid = { role: null, interest_category_ids: ["food"], onboarding_completed_version: 0, onboarding_dismissed: false };
const ids = (count: number) => Array.from({ length: count }, (_, index) => `c${index}`);

describe("setup preferences", () => {
  it.each([
    ["role recipient", { role: "recipient" }],
    ["role advertiser", { role: "advertiser" }],
    ["20 interests", { interest_category_ids: ids(20) }],
    ["completed version 3", { onboarding_completed_version: 3 }],
  ])("reads %s", (_, patch) => {
    expect(readGrowthProfile({ ...valid, ...patch })).toEqual({ ...valid, ...patch });
  });

  it.each([
    ["role viewer", { role: "viewer" }],
    ["21 interests", { interest_category_ids: ids(21) }],
    ["an interest that is not text", { interest_category_ids: [3] }],
    ["a negative completed version", { onboarding_completed_version: -1 }],
    ["a fractional completed version", { onboarding_completed_version: 0.5 }],
    ["dismissed as text", { onboarding_dismissed: "false" }],
    ["no role", { role: undefined }],
  ])("refuses %s", (_, patch) => {
    expect(() => readGrowthProfile({ ...valid, ...patch })).toThrow("Setup preferences are unavailable.");
  });
});
