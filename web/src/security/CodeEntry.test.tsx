import { act } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { paymentLinks } from "../money/payment-links";
import type { MockReply } from "../testing/mock-bridge";
import { click, render, typeInto, type Rendered } from "../testing/render";
import { trustedStatus } from "../testing/security-status";
import { CodeEntry, type CodeEntryProps } from "./CodeEntry";
import { CONFIRMATION_MISSING } from "./factor-operations";
import { EXPIRED_TEXT, INVALID_CODE_TEXT, PERSISTENCE_PENDING_TEXT } from "./verification-failure";

const bridge = window.__mockBridge!;
const NOW = Date.UTC(2026, 11, 16, 8, 0, 0);
const FACTOR = "0b7c3f2e-4d1a-4e5b-9c8d-1a2b3c4d5e6f";
const FIRST_CHALLENGE = "c0a1b2c3-d4e5-4f60-8a7b-8c9d0e1f2a3b";
const SECOND_CHALLENGE = "d1b2c3d4-e5f6-4a71-9b8c-9d0e1f2a3b4c";
const TEMPORARY = "Sign-in service is temporarily unavailable. Please retry.";
const challengeReply = (id: string): MockReply => ({ ok: { id, expires_at: NOW / 1000 + 90 } });

async function flush() {
  for (let i = 0; i < 8; i += 1) await act(async () => undefined);
}

beforeEach(() => {
  vi.useFakeTimers({ now: NOW, toFake: ["Date", "setInterval", "clearInterval", "setTimeout", "clearTimeout"] });
  bridge.reply("mfa_challenge", challengeReply(FIRST_CHALLENGE));
});

afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
  for (const target of ["mfa_challenge", "mfa_verify", "mfa_retry_persistence", "api_call:security_status"]) bridge.restore(target);
  document.body.innerHTML = "";
});

const buttons = (rendered: Rendered) =>
  [...rendered.container.querySelectorAll("button")].map((button) => [button.textContent, button.disabled]);
const button = (rendered: Rendered, label: string) =>
  [...rendered.container.querySelectorAll("button")].find((candidate) => candidate.textContent === label) ?? null;
let callsBefore = 0;
const commandCalls = (command: string) =>
  bridge.calls().slice(callsBefore).filter((call) => call.command === command).map((call) => call.args);

/** A code entry with its first challenge open; `onVerified` and `sessionError` are spies. */
async function openEntry(props: Partial<CodeEntryProps> = {}) {
  const onVerified = vi.fn();
  const sessionError = vi.fn();
  callsBefore = bridge.calls().length;
  const rendered = render(
    <CodeEntry factorId={FACTOR} submitLabel="Verify code" onVerified={onVerified} sessionError={sessionError} {...props} />,
  );
  await flush();
  return { rendered, onVerified, sessionError };
}

async function submitCode(rendered: Rendered, code: string, label = "Verify code") {
  typeInto(rendered.container.querySelector("input")!, code);
  click(button(rendered, label));
  await flush();
}

describe("code entry", () => {
  it("counts a 90-second challenge down each second and keeps pasted digits", async () => {
    const rendered = render(<CodeEntry factorId={FACTOR} submitLabel="Verify code" onVerified={() => undefined} sessionError={() => undefined} />);
    await flush();
    const timer = () => rendered.container.querySelector('[role="timer"]')?.textContent;
    expect(timer()).toBe("This code request is valid for 1:30.");
    await act(async () => vi.advanceTimersByTime(1000));
    expect(timer()).toBe("This code request is valid for 1:29.");
    await act(async () => vi.advanceTimersByTime(29_000));
    expect(timer()).toBe("This code request is valid for 1:00.");

    const input = rendered.container.querySelector("input")!;
    expect(document.activeElement).toBe(input);
    typeInto(input, "12 34 56");
    expect(input.value).toBe("123456");
    const submit = [...rendered.container.querySelectorAll("button")].find((button) => button.textContent === "Verify code")!;
    expect(submit.disabled).toBe(false);

    await act(async () => vi.advanceTimersByTime(60_000));
    expect(rendered.container.textContent).toContain("The code request timed out.");
    expect(submit.disabled).toBe(true);
    rendered.unmount();
  });

  it("never sends a code once the set-up authorisation has expired", async () => {
    const expired = vi.fn();
    const rendered = render(
      <CodeEntry
        factorId={FACTOR}
        submitLabel="Verify and finish setup"
        enrollment
        authorizationExpiresAt={NOW + 5_000}
        onAuthorizationExpired={expired}
        onVerified={() => undefined}
        sessionError={() => undefined}
      />,
    );
    await flush();
    typeInto(rendered.container.querySelector("input")!, "123456");
    await act(async () => vi.advanceTimersByTime(5_001));
    expect(expired).toHaveBeenCalledTimes(1);
    expect(rendered.container.querySelector("input")).toBeNull();
    expect(rendered.container.textContent).toContain("The setup authorization has expired.");
    expect(bridge.calls().filter((call) => call.command === "mfa_verify")).toEqual([]);
    rendered.unmount();
  });

  it.each<[string, () => void, string]>([
    ["an expired challenge", () => bridge.reply("mfa_verify", { error: "mfa_challenge_expired" }), EXPIRED_TEXT],
    ["a wrong code", () => bridge.reply("mfa_verify", { error: "mfa_verification_failed" }), INVALID_CODE_TEXT],
    ["a temporary failure", () => bridge.reply("mfa_verify", { error: TEMPORARY }), TEMPORARY],
    [
      "a thrown failure",
      () =>
        vi.spyOn(paymentLinks, "clear").mockImplementationOnce(() => {
          throw new Error("The operation could not be completed.");
        }),
      "The operation could not be completed.",
    ],
  ])("after %s a new challenge takes a second code, which is sent and accepted", async (_name, fail, text) => {
    fail();
    const { rendered, onVerified } = await openEntry({ onCancel: () => undefined });
    bridge.reply("mfa_challenge", challengeReply(SECOND_CHALLENGE));
    await submitCode(rendered, "123456");
    expect(rendered.container.textContent).toContain(text);
    expect(rendered.container.querySelector("input")!.value).toBe("");
    expect(onVerified).not.toHaveBeenCalled();

    bridge.restore("mfa_verify");
    bridge.reply("api_call:security_status", { ok: trustedStatus([FACTOR], true) });
    const input = rendered.container.querySelector("input")!;
    expect(input.disabled).toBe(false);
    expect(document.activeElement).toBe(input);
    typeInto(input, "654321");
    expect(buttons(rendered)).toEqual([
      ["Cancel", false],
      ["Verify code", false],
    ]);
    click(button(rendered, "Verify code"));
    await flush();
    expect(onVerified).toHaveBeenCalledTimes(1);
    expect(commandCalls("mfa_verify")).toEqual([
      { factorId: FACTOR, challengeId: FIRST_CHALLENGE, code: "123456" },
      { factorId: FACTOR, challengeId: SECOND_CHALLENGE, code: "654321" },
    ]);
    rendered.unmount();
  });

  const setUp: Partial<CodeEntryProps> = { enrollment: true, authorizationExpiresAt: NOW + 600_000, submitLabel: "Verify code" };
  it.each<[string, string, Partial<CodeEntryProps>, string]>([
    ["signed out", "invalid_session", {}, "Your session has expired. Sign in again."],
    ["signed out during a set-up", "invalid_session", setUp, "Your session has expired. Sign in again."],
    ["reauthentication required", "mfa_reauthentication_required", {}, "invalid_session"],
  ])("%s clears the challenge, offers no button and asks for a new sign-in", async (_name, failure, props, reported) => {
    bridge.reply("mfa_verify", { error: failure });
    const { rendered, sessionError } = await openEntry({ onCancel: () => undefined, ...props });
    await submitCode(rendered, "123456");
    expect(rendered.container.querySelector('[role="alert"]')?.textContent).not.toBe("");
    expect(rendered.container.querySelector("input")).toBeNull();
    expect(buttons(rendered)).toEqual([]);
    expect(sessionError.mock.calls).toEqual([[reported]]);
    expect(commandCalls("mfa_challenge")).toHaveLength(1);
    rendered.unmount();
  });

  const unsaved = () => bridge.reply("mfa_verify", { error: "mfa_persistence_pending" });
  const unconfirmed = () => bridge.reply("api_call:security_status", { ok: trustedStatus([FACTOR], false) });
  it.each<[string, boolean, () => void, string, string]>([
    ["an unsaved session", true, unsaved, PERSISTENCE_PENDING_TEXT, "Retry saving"],
    ["an unsaved session", false, unsaved, PERSISTENCE_PENDING_TEXT, "Retry saving"],
    ["an unconfirmed code", true, unconfirmed, CONFIRMATION_MISSING, "Retry the check"],
    ["an unconfirmed code", false, unconfirmed, CONFIRMATION_MISSING, "Retry the check"],
  ])("after %s the retry succeeds without a new code (with a cancel: %s)", async (_name, cancellable, fail, text, retryLabel) => {
    fail();
    const onCancel = vi.fn();
    const { rendered, onVerified } = await openEntry(cancellable ? { onCancel } : {});
    await submitCode(rendered, "123456");
    expect(rendered.container.textContent).toContain(text);
    expect(buttons(rendered)).toEqual([...(cancellable ? [["Not now", false]] : []), [retryLabel, false]]);

    bridge.reply("api_call:security_status", { ok: trustedStatus([FACTOR], true) });
    click(button(rendered, retryLabel));
    await flush();
    expect(onVerified).toHaveBeenCalledTimes(1);
    expect(commandCalls("mfa_verify")).toHaveLength(1);
    expect(onCancel).not.toHaveBeenCalled();
    rendered.unmount();
  });

  it("a set-up's code entry can be cancelled after a wrong code", async () => {
    bridge.reply("mfa_verify", { error: "mfa_verification_failed" });
    const onCancel = vi.fn();
    const { rendered } = await openEntry({ enrollment: true, authorizationExpiresAt: NOW + 600_000, submitLabel: "Verify and finish setup", onCancel });
    await submitCode(rendered, "123456", "Verify and finish setup");
    expect(rendered.container.querySelector('[role="alert"]')?.textContent).toBe(INVALID_CODE_TEXT);
    click(button(rendered, "Cancel"));
    expect(onCancel).toHaveBeenCalledTimes(1);
    rendered.unmount();
  });
});
