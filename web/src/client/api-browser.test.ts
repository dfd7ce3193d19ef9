// In a browser the direct request opens the step-up and policy prompts itself, with the user the
// reply was for; `api` must not open them a second time.
import { describe, expect, it, vi } from "vitest";
import { CommandError } from "../bridge/reason-text";
import { api } from "./api";
import { registerPolicyHandler, registerStepUpHandler } from "./prompt-handlers";

vi.mock("./operations", () => ({
  browserMode: true,
  operations: { apiCall: (action: string) => Promise.reject(new CommandError(action === "checkout" ? "mfa_required" : "policy_required")) },
}));

describe("api in a browser", () => {
  it.each([
    ["step-up", "checkout", registerStepUpHandler, "mfa_required"],
    ["policy", "campaigns", registerPolicyHandler, "policy_required"],
  ] as const)("leaves the %s prompt to the direct request", async (_name, action, register, text) => {
    const handler = vi.fn();
    const unregister = register(handler);
    await expect(api(action)).rejects.toThrow(text);
    expect(handler).not.toHaveBeenCalled();
    unregister();
  });
});
