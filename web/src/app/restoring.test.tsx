// The App root while the saved sign-in is restored with the backend out of reach: one state that
// says so, until the native side confirms the account or the person pauses.
import { act } from "react";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import * as commands from "../client/commands";
import type { AppInfo } from "../client/types";
import { render, type Rendered } from "../testing/render";
import { App } from "./App";

const bridge = window.__mockBridge!;
const ACCOUNT = { user_id: "user-1", environment: "test", restricted: false, closure_requested_at: null };
const RESTORING = "Restoring your saved sign-in before ads resume.";
const COULD_NOT_OPEN = "Your workspace could not open.";
const UNREACHABLE = "The operation could not be completed.";

let view: Rendered | null = null;
let usual: AppInfo;
let shown: string[];

async function settle() {
  for (let i = 0; i < 8; i += 1) await act(() => new Promise((resolve) => setTimeout(resolve, 0)));
}

const text = () => document.body.textContent ?? "";
const accountBadge = () => document.querySelector(".account-badge")?.textContent;
const replyInfo = (fields: Partial<AppInfo>, enabled: boolean) =>
  bridge.reply("app_info", { ok: { ...usual, ...fields, preferences: { ...usual.preferences, enabled } } });

beforeEach(async () => {
  bridge.restore("app_info");
  usual = await commands.appInfo();
  replyInfo({ restoring_delivery: true }, true);
  bridge.reply("api_call:me", { error: UNREACHABLE });
  bridge.reply("api_call:promo_status", { ok: { can_claim: false, promotion: null, claim: null } });
  // Every text the page showed on the way, however briefly.
  shown = [];
  const observer = new MutationObserver(() => shown.push(text()));
  observer.observe(document.body, { subtree: true, childList: true, characterData: true });
  view = render(<App />);
  await settle();
});

afterEach(() => {
  view?.unmount();
  view = null;
  for (const target of ["app_info", "api_call:me", "api_call:promo_status"]) bridge.restore(target);
});

describe("restoring the saved sign-in while the backend does not answer", () => {
  it("shows the restoring state alone, then the account once the engine says ads are enabled", async () => {
    expect(text()).toContain(RESTORING);
    for (const contradiction of [COULD_NOT_OPEN, UNREACHABLE, "Sign in to your account", "Ad delivery"]) {
      expect(text()).not.toContain(contradiction);
    }
    expect(accountBadge()).toBe("Restoring your sign-in");
    // The recovery's own temporary failure changes nothing of it.
    act(() => bridge.emit("engine", { message: UNREACHABLE, data: null }));
    await settle();
    expect([text().includes(RESTORING), text().includes(UNREACHABLE)]).toEqual([true, false]);

    replyInfo({ restoring_delivery: false }, true);
    bridge.reply("api_call:me", { ok: ACCOUNT });
    act(() => bridge.emit("engine", { message: "Ads enabled.", data: null }));
    await settle();
    expect(accountBadge()).toBe("Test account");
    expect(text()).not.toContain(RESTORING);
    expect(shown.some((step) => step.includes(COULD_NOT_OPEN))).toBe(false);
  });

  it("says so when the keyring must be unlocked first, and opens the account once it was", async () => {
    const locked = "Your keyring is locked. Unlock it to restore your saved sign-in.";
    bridge.reply("api_call:me", { error: locked });
    view?.unmount();
    view = render(<App />);
    await settle();
    expect(document.querySelector('[role="status"]')?.textContent).toBe(RESTORING + locked);
    expect(text()).not.toContain(COULD_NOT_OPEN);

    replyInfo({ restoring_delivery: false }, true);
    bridge.reply("api_call:me", { ok: ACCOUNT });
    act(() => bridge.emit("engine", { message: "Ads enabled.", data: null }));
    await settle();
    expect(accountBadge()).toBe("Test account");
    expect(text()).not.toContain(locked);
  });

  it("shows the sign-in panel and why while no keyring runs, then the saved account once one does", async () => {
    const noKeyring =
      "No keyring service is running, so orvane cannot keep your sign-in. Start your desktop's keyring (for example GNOME Keyring) and try again.";
    bridge.reply("api_call:me", { error: noKeyring });
    view?.unmount();
    view = render(<App />);
    await settle();
    expect(document.querySelector('[aria-label="Sign in"]')?.textContent).toContain(noKeyring);
    expect(text()).not.toContain(COULD_NOT_OPEN);

    // The recovery's retry meets the keyring that started meanwhile.
    act(() => bridge.emit("engine", { message: noKeyring, data: null }));
    replyInfo({ restoring_delivery: false }, true);
    bridge.reply("api_call:me", { ok: ACCOUNT });
    act(() => bridge.emit("engine", { message: "Ads enabled.", data: null }));
    await settle();
    expect(accountBadge()).toBe("Test account");
    expect(text()).not.toContain(noKeyring);
    expect(document.querySelector('[aria-label="Sign in"]')).toBeNull();
  });

  it.each([
    ["a pause from the status menu", "Ads paused."],
    ["a saved account that did not match", "Sign in to the saved account before resuming ads."],
  ])("after %s, the failed start shows with its retry", async (_name, message) => {
    replyInfo({ restoring_delivery: false }, false);
    act(() => bridge.emit("engine", { message, data: null }));
    await settle();
    expect(text()).toContain(COULD_NOT_OPEN);
    expect(text()).not.toContain(RESTORING);
    expect(accountBadge()).toBe("Sign in to your account");

    bridge.reply("api_call:me", { ok: ACCOUNT });
    const retry = [...document.querySelectorAll("button")].find((b) => b.textContent === "Retry opening workspace");
    act(() => retry?.click());
    await settle();
    expect(accountBadge()).toBe("Test account");
  });
});
