// Every tab as it first shows, signed in and signed out, with the mock bridge's default replies;
// each state is checked for accessibility when it closes.
import { describe, expect, it } from "vitest";
import { useHarness } from "./harness";
import { opened, SIGNED_IN, SIGNED_OUT } from "./workspace-page";

const harness = useHarness();

const TABS = ["Overview", "Offers", "Campaigns", "Earnings", "Reports", "Support", "Preferences"];
const STATES = [
  ["signed in", SIGNED_IN],
  ["signed out", SIGNED_OUT],
] as const;

describe.each(STATES)("%s", (_, overrides) => {
  it.each(TABS)("the %s tab", async (tab) => {
    const { page, finish } = await harness.open(`/?tab=${tab}`, { overrides, reducedMotion: "reduce" });
    await opened(page);
    await expect(page.locator(".page-heading .eyebrow").textContent()).resolves.toBe(tab);
    await page.locator("main:not([aria-busy])").waitFor();
    await finish();
  });
});
