import { describe, expect, it } from "vitest";
import type { DailyRecord } from "../../client/reports";
import { amount, readOutcomes } from "../../client/reports";
import { dailyChart } from "./chart";
import { countText, moneyText } from "./formats";
import { periodDays, reportPeriod } from "./period";

const at = (iso: string) => Date.parse(iso);
const day = (date: string, completed: number): DailyRecord => ({ day: date, completed, clicked: 0, spend_micros: 0, earnings_micros: 0 });

describe("reportPeriod", () => {
  it.each([
    ["a non-leap year", "2027-03-05T12:00:00Z", 7, "2027-02-27", "2027-03-05"],
    ["a leap year", "2028-03-05T00:00:00Z", 7, "2028-02-28", "2028-03-05"],
    ["the last millisecond of a day", "2027-03-05T23:59:59.999Z", 1, "2027-03-05", "2027-03-05"],
    ["30 days over a year's end", "2027-01-10T08:00:00Z", 30, "2026-12-12", "2027-01-10"],
    ["90 days", "2027-03-31T08:00:00Z", 90, "2027-01-01", "2027-03-31"],
  ])("in %s", (_, now, days, from, to) => {
    expect(reportPeriod(at(now), days)).toEqual({ from, to });
  });

  it("shows 29 February in a leap year's 7-day period", () => {
    const days = (now: string) => {
      const { from, to } = reportPeriod(at(now), 7);
      return periodDays(from, to);
    };
    expect(days("2028-03-05T10:00:00Z")).toContain("2028-02-29");
    expect(days("2027-03-05T10:00:00Z")).toEqual(["2027-02-27", "2027-02-28", "2027-03-01", "2027-03-02", "2027-03-03", "2027-03-04", "2027-03-05"]);
  });
});

describe("dailyChart", () => {
  it("draws every day of the period, the missing ones empty at the 2 per cent minimum", () => {
    const chart = dailyChart("2027-02-04", "2027-03-05", [day("2027-02-10", 4), day("2027-03-05", 8)])!;
    expect(chart.bars).toHaveLength(30);
    expect(chart.peak).toBe(8);
    const empty = chart.bars.filter((bar) => bar.empty);
    expect(empty).toHaveLength(28);
    expect(empty.every((bar) => bar.height === 2)).toBe(true);
    expect(chart.bars.find((bar) => bar.day === "2027-02-10")?.height).toBe(50);
    expect(chart.bars.at(-1)).toEqual({ day: "2027-03-05", completed: 8, height: 100, empty: false });
  });

  it("makes a single display the peak, at full height", () => {
    const chart = dailyChart("2027-03-01", "2027-03-07", [day("2027-03-03", 1)])!;
    expect(chart.peak).toBe(1);
    expect(chart.bars[2].height).toBe(100);
  });

  it("keeps the peak at least 1 when every day is empty", () => {
    expect(dailyChart("2027-03-01", "2027-03-02", [])!.peak).toBe(1);
  });

  it.each([
    ["an inverted period", "2027-03-05", "2027-02-27"],
    ["ten years", "2017-03-05", "2027-03-05"],
    ["94 days", "2027-01-01", "2027-04-04"],
    ["a date that does not exist", "2027-02-30", "2027-03-05"],
    ["a date in another form", "2027-3-1", "2027-03-05"],
    ["no dates", "", ""],
  ])("draws nothing for %s", (_, from, to) => {
    expect(dailyChart(from, to, [day(from, 3)])).toBeNull();
  });

  it("draws 93 days, the longest period answered", () => {
    expect(dailyChart("2027-01-01", "2027-04-03", [])!.bars).toHaveLength(93);
  });
});

describe("report values", () => {
  it.each([
    [12, 12],
    ["12", 12],
    ["1250000", 1_250_000],
    ["", 0],
    ["twelve", 0],
    [null, 0],
    [undefined, 0],
    [Number.NaN, 0],
  ])("reads %j as %j", (value, expected) => {
    expect(amount(value)).toBe(expected);
  });

  it("keeps a missing cost per paid contact apart from a zero one", () => {
    expect(readOutcomes({ summary: { cost_per_paid_contact_micros: null } }).summary.cost_per_paid_contact_micros).toBeNull();
    expect(readOutcomes({ summary: { cost_per_paid_contact_micros: "0" } }).summary.cost_per_paid_contact_micros).toBe(0);
  });

  it("writes counts with en-GB grouping and amounts at four decimals", () => {
    expect(countText(1234567)).toBe("1,234,567");
    expect(moneyText(1_234_567_800)).toBe("€1,234.5678");
    expect(moneyText(3500)).toBe("€0.0035");
  });
});
