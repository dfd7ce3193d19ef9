import { describe, expect, it } from "vitest";
import { initialTab } from "./tabs";

describe("first tab from the address", () => {
  it.each([
    ["?tab=Reports", "Reports"],
    ["?tab=Preferences", "Preferences"],
    ["?tab=reports", "Overview"],
    ["?tab=Reports%20", "Overview"],
    ["?tab=", "Overview"],
    ["?tab=constructor", "Overview"],
    ["", "Overview"],
  ])("%j starts on %s", (search, tab) => {
    expect(initialTab(search)).toBe(tab);
  });
});
