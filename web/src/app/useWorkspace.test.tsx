import { act } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { api } from "../client/api";
import { operations } from "../client/operations";
import { render, type Rendered } from "../testing/render";
import { releaseAndRestore } from "../testing/workspace-page";
import { useWorkspace } from "./useWorkspace";
import type { Workspace } from "../workspace/workspace";

const bridge = window.__mockBridge!;
const ACCOUNT = { user_id: "user-1", environment: "test", restricted: false, closure_requested_at: null };
const PROMO = { can_claim: false, promotion: null, claim: null };
const TOUCHED = [
  "api_call:me",
  "api_call:account_access",
  "api_call:promo_status",
  "api_call:promo_claim",
  "api_call:campaigns",
  "take_offer_request",
  "sign_out",
  "retry_sign_out",
];

let workspace: Workspace;
let view: Rendered | null = null;

function Probe() {
  workspace = useWorkspace();
  return null;
}

/** Lets every pending reply and the renders it causes run. */
async function settle() {
  for (let i = 0; i < 5; i += 1) await act(() => new Promise((resolve) => setTimeout(resolve, 0)));
}

async function mount() {
  view = render(<Probe />);
  await settle();
}

const apiCalls = (action: string) => bridge.calls().filter((call) => call.command === "api_call" && call.args.action === action).length;

beforeEach(() => {
  bridge.reply("api_call:me", { ok: ACCOUNT });
  bridge.reply("api_call:promo_status", { ok: PROMO });
});

afterEach(() => {
  vi.restoreAllMocks();
  view?.unmount();
  view = null;
  releaseAndRestore(TOUCHED);
});

describe("a reply that arrives after the sign-out", () => {
  it.each<[string, () => Promise<unknown> | void]>([
    ["of refresh", () => workspace.refresh().catch(() => undefined)],
    ["of a rerun start-up", () => workspace.setStartupAttempt((attempt) => attempt + 1)],
  ])("%s never writes the account", async (_name, start) => {
    await mount();
    expect(workspace.me?.user_id).toBe("user-1");
    bridge.hold("api_call:me");
    act(() => void start());
    await settle();
    await act(() => workspace.signOut());
    expect(workspace.me).toBeNull();
    expect(bridge.release("api_call:me", { ok: { ...ACCOUNT, user_id: "user-2" } })).toBe(1);
    await settle();
    expect(workspace.me).toBeNull();
    expect(workspace.initializing).toBe(false);
  });
});

describe("sign-outs an earlier load of the page left unconfirmed", () => {
  const retries = () => bridge.calls().filter((call) => call.command === "retry_sign_out").length;

  it.each<[string, string, boolean]>([
    ["confirmed by the retry at start-up", "confirmed", false],
    ["still unconfirmed after it", "pending", true],
  ])("show the notice until %s", async (_name, answer, pending) => {
    vi.spyOn(operations, "signOutPending").mockResolvedValue(true);
    bridge.reply("retry_sign_out", { ok: answer });
    bridge.hold("retry_sign_out");
    const before = retries();
    await mount();
    expect(workspace.remoteSignOutPending).toBe(true);
    expect(workspace.busy).toBe(true);
    await act(async () => void bridge.release("retry_sign_out"));
    await settle();
    expect(retries() - before).toBe(1);
    expect([workspace.remoteSignOutPending, workspace.busy]).toEqual([pending, false]);
  });

  it("leave no notice and retry nothing when there are none", async () => {
    const before = retries();
    await mount();
    expect(workspace.remoteSignOutPending).toBe(false);
    expect(retries()).toBe(before);
  });
});

describe("engine messages", () => {
  it("invalid_session sets the status line and asks for sign-in again", async () => {
    await mount();
    act(() => bridge.emit("engine", { message: "invalid_session", data: null }));
    await settle();
    expect(workspace.status).toBe("Your session has expired. Sign in again.");
    expect(workspace.sessionIssue).toBe(true);
  });

  it.each([
    ["with no session issue, opens it", false, { demo: false, placement: "card" }],
    ["while a session issue is pending, opens nothing", true, null],
  ])("an offer request %s", async (_name, sessionIssue, expected) => {
    await mount();
    if (sessionIssue) act(() => bridge.emit("engine", { message: "invalid_session", data: null }));
    bridge.reply("take_offer_request", { ok: { demo: false, placement: "card" } });
    act(() => bridge.emit("engine", { message: "Offer requested.", data: null }));
    await settle();
    expect(workspace.offerRequest).toEqual(expected);
  });

  it.each([
    ["while the preferences are saved", "preferences_set"],
    ["while the app info is read again", "app_info"],
  ])("a reason that arrives %s stands over the line that `change` sets", async (_name, held) => {
    const waiting = "menu bar is hidden or crowded; waiting until it is available";
    await mount();
    bridge.hold(held);
    let changed!: Promise<void>;
    act(() => void (changed = workspace.change({ enabled: true })));
    act(() => bridge.emit("engine", { message: waiting, data: null }));
    bridge.release(held);
    await act(() => changed);
    expect(workspace.status).toBe(
      "Make room in your menu bar, or choose Notification card in Ad settings. Ads resume when the full ad is visible.",
    );
    // With no event meanwhile, the next change sets its own line.
    await act(() => workspace.change({ mode: "card" }));
    expect(workspace.status).toBe("Ads are paused. You decide when to start.");
  });

  it("takes a request queued before the page listened", async () => {
    bridge.reply("take_offer_request", { ok: { demo: true, placement: "menu" } });
    await mount();
    expect(workspace.offerRequest).toEqual({ demo: true, placement: "menu" });
  });
});

describe("work", () => {
  it("ignores an operation started while one runs", async () => {
    await mount();
    let finish!: () => void;
    const first = vi.fn(() => new Promise<void>((resolve) => (finish = resolve)));
    const second = vi.fn(async () => undefined);
    act(() => void workspace.work(first));
    act(() => void workspace.work(second));
    expect(second).not.toHaveBeenCalled();
    expect(workspace.busy).toBe(true);
    await act(async () => finish());
    await settle();
    expect(workspace.busy).toBe(false);
    await act(() => workspace.work(second));
    expect(second).toHaveBeenCalledTimes(1);
  });

  it("routes a failure to the error banner, and a session error to sign-in again", async () => {
    await mount();
    await act(() => workspace.work(async () => Promise.reject(new Error("device_limit"))));
    expect(workspace.error).toBe("Your account has reached its device limit. Revoke an unused registration in Preferences.");
    await act(() => workspace.work(async () => Promise.reject(new Error("Invalid session."))));
    expect([workspace.error, workspace.sessionIssue]).toEqual(["", true]);
    await act(() => workspace.work(async () => Promise.reject(new Error("obsolete_request"))));
    expect(workspace.error).toBe("");
  });
});

describe("a paused account", () => {
  it("is read through account_access and loads no tab data", async () => {
    bridge.reply("api_call:me", { error: "account_suspended" });
    bridge.reply("api_call:account_access", { ok: { ...ACCOUNT, restricted: true } });
    const [promo, campaigns] = [apiCalls("promo_status"), apiCalls("campaigns")];
    await mount();
    act(() => workspace.setTab("Campaigns"));
    await settle();
    expect(workspace.me?.restricted).toBe(true);
    expect([apiCalls("promo_status") - promo, apiCalls("campaigns") - campaigns]).toEqual([0, 0]);
  });
});

describe("step-up and policy answers", () => {
  it.each([
    ["signed in, opens the prompt", { ok: ACCOUNT }, { action: "campaigns" }],
    ["signed out, opens nothing", { error: "invalid_session" }, null],
  ])("%s", async (_name, me, prompt) => {
    bridge.reply("api_call:me", me);
    await mount();
    for (const [answer, read] of [
      ["mfa_required", () => workspace.mfaPrompt],
      ["policy_required", () => workspace.policyPrompt],
    ] as const) {
      bridge.reply("api_call:campaigns", { error: answer });
      await act(() => api("campaigns").catch(() => undefined));
      expect(read()).toEqual(prompt);
    }
  });
});

describe("claiming the launch credit", () => {
  const claimed = { can_claim: false, promotion: null, claim: { id: "c1", state: "claimed", expires_at: "2026-04-01T00:00:00Z", promotion: { credit_micros: 5_000_000, name: "Launch" } } };

  it.each<[string, { ok: unknown } | { error: unknown }, string]>([
    ["a new claim", { ok: { id: "c1" } }, "Credit claimed. Create your campaign below to use it."],
    ["one already claimed", { error: "promo_already_claimed" }, "Launch credit already claimed. Create your campaign below to use it."],
  ])("%s ends with its notice and the follow-up", async (_name, reply, notice) => {
    await mount();
    bridge.reply("api_call:promo_claim", reply);
    bridge.reply("api_call:promo_status", { ok: claimed });
    const followUp = vi.fn();
    await act(() => workspace.claimPromo(followUp));
    expect([workspace.notice, workspace.promoReady, workspace.error]).toEqual([notice, "ready", ""]);
    expect(followUp).toHaveBeenCalledTimes(1);
  });

  it("another claim failure ends it in the error banner", async () => {
    await mount();
    bridge.reply("api_call:promo_claim", { error: "promo_pool_exhausted" });
    const followUp = vi.fn();
    await act(() => workspace.claimPromo(followUp));
    expect(workspace.error).toBe("All launch credits have been claimed. Watch for the next one.");
    expect(followUp).not.toHaveBeenCalled();
  });

  it.each(["policy_required", "Service temporarily unavailable."])(
    "a claim refused with %s gives the offered credit back at once, and claiming again succeeds",
    async (refusal) => {
      const offered = { can_claim: true, promotion: { credit_micros: 5_000_000 }, claim: null };
      bridge.reply("api_call:promo_status", { ok: offered });
      await mount();
      expect(workspace.promoReady).toBe("ready");
      const statusLoads = apiCalls("promo_status");
      bridge.reply("api_call:promo_claim", { error: refusal });
      await act(() => workspace.claimPromo());
      await settle();
      expect([workspace.promoReady, workspace.promo]).toEqual(["ready", offered]);
      expect(apiCalls("promo_status")).toBe(statusLoads);

      bridge.reply("api_call:promo_claim", { ok: { id: "c1" } });
      bridge.reply("api_call:promo_status", { ok: claimed });
      await act(() => workspace.claimPromo());
      expect([workspace.notice, workspace.promoReady]).toEqual(["Credit claimed. Create your campaign below to use it.", "ready"]);
    },
  );
});
