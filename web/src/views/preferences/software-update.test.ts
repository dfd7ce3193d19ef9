import { describe, expect, it } from "vitest";
import { downloadText, readUpdateOffer } from "./software-update";

describe("downloadText", () => {
  it.each([
    [{ stage: "downloading" as const, downloaded: 2_500_000, total: 10_000_000 }, "25% downloaded"],
    [{ stage: "downloading" as const, downloaded: 999_999, total: 1_000_000 }, "99% downloaded"],
    [{ stage: "downloading" as const, downloaded: 12, total: 10 }, "100% downloaded"],
    [{ stage: "downloading" as const, downloaded: 5, total: null }, "Downloading the signed update…"],
    [{ stage: "installing" as const }, ""],
    [null, ""],
  ])("%o reads %j", (progress, text) => {
    expect(downloadText(progress)).toBe(text);
  });
});

describe("readUpdateOffer", () => {
  it("reads an offer or none, and refuses anything else", () => {
    expect(readUpdateOffer(null)).toBeNull();
    expect(readUpdateOffer({ version: "0.2.0", notes: "a\nb" })).toEqual({ version: "0.2.0", notes: "a\nb" });
    expect(() => readUpdateOffer({ version: "0.2.0" })).toThrow();
  });
});
