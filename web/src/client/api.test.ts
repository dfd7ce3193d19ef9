import { afterEach, describe, expect, it, vi } from "vitest";
import type { Action } from "./actions";
import { api } from "./api";
import { raiseClientGeneration, raiseSignInEpoch } from "./state";
import { registerPolicyHandler, registerStepUpHandler } from "./prompt-handlers";

const bridge = window.__mockBridge!;

async function settle<T>(promise: Promise<T>): Promise<string> {
  return promise.then(
    () => "resolved",
    (e: Error) => e.message,
  );
}

afterEach(() => {
  for (const target of ["api_call:growth_profile", "api_call:offers_page", "api_call:policy_status", "api_call:campaigns"]) {
    bridge.release(target);
    bridge.reply(target, { ok: {} });
  }
});

describe("sign-in epoch guard", () => {
  it.each<[string, Action, { ok: unknown } | { error: unknown }, string]>([
    ["guarded success", "growth_profile", { ok: { name: "x" } }, "obsolete_request"],
    ["guarded failure", "growth_profile", { error: "campaign_changed" }, "obsolete_request"],
    ["unguarded success", "offers_page", { ok: { items: [] } }, "resolved"],
    ["unguarded failure", "offers_page", { error: "offer_changed" }, "offer_changed"],
  ])("%s resolving after the epoch moved gives %s", async (_name, action, reply, outcome) => {
    bridge.hold(`api_call:${action}`);
    const pending = settle(api(action));
    raiseSignInEpoch();
    expect(bridge.release(`api_call:${action}`, reply)).toBe(1);
    expect(await pending).toBe(outcome);
  });

  it("a guarded action passes when the epoch stayed", async () => {
    bridge.reply("api_call:growth_profile", { ok: { name: "x" } });
    await expect(api("growth_profile")).resolves.toEqual({ name: "x" });
  });
});

describe("step-up and policy routing", () => {
  it("calls the step-up handler with the action and still rejects", async () => {
    const handler = vi.fn();
    const unregister = registerStepUpHandler(handler);
    bridge.reply("api_call:campaigns", { error: "mfa_required" });
    await expect(api("campaigns")).rejects.toThrow("mfa_required");
    expect(handler).toHaveBeenCalledWith("campaigns");
    unregister();
  });

  it("suppresses step-up once the client generation changed", async () => {
    const handler = vi.fn();
    const unregister = registerStepUpHandler(handler);
    bridge.hold("api_call:campaigns");
    const pending = settle(api("campaigns"));
    raiseClientGeneration();
    bridge.release("api_call:campaigns", { error: "mfa_required" });
    expect(await pending).toBe("mfa_required");
    expect(handler).not.toHaveBeenCalled();
    unregister();
  });

  it.each([
    ["nothing moved", () => undefined, 1],
    ["the epoch moved", raiseSignInEpoch, 0],
    ["the client generation moved", raiseClientGeneration, 0],
  ])("policy handler when %s", async (_name, move, times) => {
    const handler = vi.fn();
    const unregister = registerPolicyHandler(handler);
    bridge.hold("api_call:campaigns");
    const pending = settle(api("campaigns"));
    move();
    bridge.release("api_call:campaigns", { error: "policy_required" });
    expect(await pending).toBe("policy_required");
    expect(handler).toHaveBeenCalledTimes(times);
    unregister();
  });

  it("an unregister function clears only its own handler", async () => {
    const first = vi.fn();
    const second = vi.fn();
    const unregisterFirst = registerStepUpHandler(first);
    const unregisterSecond = registerStepUpHandler(second);
    unregisterFirst();
    bridge.reply("api_call:campaigns", { error: "mfa_required" });
    await settle(api("campaigns"));
    expect(first).not.toHaveBeenCalled();
    expect(second).toHaveBeenCalledWith("campaigns");
    unregisterSecond();
  });
});
