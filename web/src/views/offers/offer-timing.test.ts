import { describe, expect, it } from "vitest";
import { reloadDelay, remainingValidity } from "./offer-timing";

const NOW = Date.parse("2026-12-16T04:00:00.000Z");
const at = (ms: number) => new Date(NOW + ms).toISOString();

describe("remainingValidity", () => {
  it.each([
    ["65,000 ms ahead", at(65_000), 65_000],
    ["1 ms ahead", at(1), 1],
    ["65,001 ms ahead", at(65_001), null],
    ["now", at(0), null],
    ["in the past", at(-1_000), null],
    ["unparsable", "soon", null],
    ["empty", "", null],
  ])("%s", (_, validUntil, expected) => {
    expect(remainingValidity(validUntil, NOW)).toBe(expected);
  });
});

describe("reloadDelay", () => {
  it.each([
    ["no benefit", null, 60_000],
    ["a benefit expiring first", at(10_000), 10_000],
    ["a benefit expiring later", at(90_000), 60_000],
    ["an expired benefit", at(-5_000), 60_000],
    ["an unparsable expiry", "later", 60_000],
  ])("%s", (_, expiresAt, expected) => {
    expect(reloadDelay(60_000, expiresAt, NOW)).toBe(expected);
  });
});
