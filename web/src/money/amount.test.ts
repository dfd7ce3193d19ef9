import { describe, expect, it } from "vitest";
import { AMOUNT_FORMAT_TEXT, AMOUNT_RANGE_TEXT, amountEntry, creditMoney, money, parseAmount } from "./amount";

describe("amount entry", () => {
  it.each<[string, number | string]>([
    ["5", 5_000_000],
    ["5.5", 5_500_000],
    ["5,50", 5_500_000],
    [" 1000.00 ", 1_000_000_000],
    ["0.01", 10_000],
    ["10000", AMOUNT_FORMAT_TEXT],
    ["5,555", AMOUNT_FORMAT_TEXT],
    ["5.", AMOUNT_FORMAT_TEXT],
    ["-5", AMOUNT_FORMAT_TEXT],
    ["1e3", AMOUNT_FORMAT_TEXT],
    ["", AMOUNT_FORMAT_TEXT],
    ["0", AMOUNT_RANGE_TEXT],
    ["0.00", AMOUNT_RANGE_TEXT],
    ["1000.01", AMOUNT_RANGE_TEXT],
    // A sum that floating point would get wrong (0.29 × 100 is 28.999…) stays exact.
    ["0.29", 290_000],
  ])("%j gives %j", (text, expected) => {
    const parsed = parseAmount(text);
    expect(parsed.micros ?? parsed.error).toBe(expected);
  });
});

describe("money display", () => {
  it.each<[number, number | undefined, string]>([
    [7_500_000, undefined, "€7.50"],
    [1_000_000_000, undefined, "€1,000.00"],
    [1_234, 4, "€0.0012"],
    [25_000_000, 0, "€25"],
    [0, undefined, "€0.00"],
    // A half of the last place rounds away from zero, also where binary floating point falls short.
    [5_000, undefined, "€0.01"],
    [1_005_000, undefined, "€1.01"],
    [8_995_000, undefined, "€9.00"],
    [1_005_050, 4, "€1.0051"],
    // Large amounts are grouped by thousands; the sign stands before the euro sign.
    [1_234_567_890, undefined, "€1,234.57"],
    [9_007_199_254_740_991, undefined, "€9,007,199,254.74"],
    [-500_000, undefined, "-€0.50"],
    [-5_000, 4, "-€0.0050"],
  ])("%d micros with %s decimals reads %s", (micros, decimals, text) => {
    expect(money(micros, decimals)).toBe(text);
  });

  it.each<[number, string]>([
    [50_000_000, "€50"],
    [1_000_000_000, "€1,000"],
    [12_500_000, "€12.50"],
    [1_005_000, "€1.01"],
    [50_000_001, "€50.00"],
  ])("a credit of %d micros reads %s: no decimals for whole euros, else two", (micros, text) => {
    expect(creditMoney(micros)).toBe(text);
  });

  it("gives an entry text with two decimals", () => {
    expect([amountEntry(5_000_000), amountEntry(20_050_000), amountEntry(10_000)]).toEqual(["5.00", "20.05", "0.01"]);
  });
});
