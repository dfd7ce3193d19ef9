// The account state in a browser, where no record comes back from the native side.
import { act } from "react";
import { afterEach, describe, expect, it, vi } from "vitest";
import type { AppInfo, Preferences } from "../../client/types";
import { render, type Rendered } from "../../testing/render";
import { PAUSED_STATUS, useAccount } from "./useAccount";

vi.mock("../../bridge/bridge", async (original) => ({ ...(await original<typeof import("../../bridge/bridge")>()), desktop: false }));
// As a browser does: displaying ads is refused, every other preference is taken.
vi.mock("../../client/commands", async (original) => ({
  ...(await original<typeof import("../../client/commands")>()),
  setPreferences: async (preferences: Preferences) => {
    if (preferences.enabled) throw new Error("Install the desktop app to display ads.");
  },
}));

const PREFERENCES: Preferences = { enabled: false, mode: "menu", display_interval_minutes: 1, sound: true, quiet: false, quiet_start: 22, quiet_end: 8 };
const INFO = { device_id: "5f0e8a3c-1b2d-4e6f-8a9b-0c1d2e3f4a5b", preferences: PREFERENCES, configured: true, platform: "browser" } as unknown as AppInfo;

let account: ReturnType<typeof useAccount>;
let view: Rendered | null = null;

function Probe() {
  account = useAccount();
  return null;
}

afterEach(() => {
  view?.unmount();
  view = null;
});

describe("a change of the preferences in a browser", () => {
  it("that is refused keeps the record from before it; the next change is taken", async () => {
    view = render(<Probe />);
    act(() => account.setInfo(INFO));

    let failure: unknown = null;
    await act(() => account.change({ enabled: true }).catch((reason: unknown) => void (failure = reason)));
    expect(String(failure)).toContain("Install the desktop app to display ads.");
    expect(account.info?.preferences).toEqual(PREFERENCES);
    expect(account.status).toBe(PAUSED_STATUS);

    await act(() => account.change({ mode: "card" }));
    expect(account.info?.preferences).toEqual({ ...PREFERENCES, mode: "card" });
    expect(account.status).toBe(PAUSED_STATUS);
  });
});
