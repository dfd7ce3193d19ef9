import { describe, expect, it } from "vitest";
import { readCommunityStatus } from "./community";

const valid = {
  measurement_consent: true,
  referral_accepted: false,
  rewards_enabled: false,
  referral_code: "3F2B8C1A-9D4E-4A7B-BC6D-2E1F0A9B8C7D",
  invited_accounts: 2,
  qualified_accounts: 0,
};

describe("community status", () => {
  it.each([
    ["an upper-case code", {}],
    ["no code", { referral_code: null }],
    ["a version 8 code", { referral_code: "3f2b8c1a-9d4e-8a7b-9c6d-2e1f0a9b8c7d" }],
  ])("reads %s", (_, patch) => {
    expect(readCommunityStatus({ ...valid, ...patch })).toEqual({ ...valid, ...patch });
  });

  it.each([
    ["rewards enabled", { rewards_enabled: true }],
    ["a version 0 code", { referral_code: "3f2b8c1a-9d4e-0a7b-8c6d-2e1f0a9b8c7d" }],
    ["a code of another variant", { referral_code: "3f2b8c1a-9d4e-4a7b-cc6d-2e1f0a9b8c7d" }],
    ["a negative count", { invited_accounts: -1 }],
    ["a count beyond safe integers", { qualified_accounts: 2 ** 53 }],
    ["consent as text", { measurement_consent: "true" }],
  ])("refuses %s", (_, patch) => {
    expect(() => readCommunityStatus({ ...valid, ...patch })).toThrow("Invalid community response.");
  });
});
