import { act } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { render } from "../testing/render";
import { CodeEntry } from "./CodeEntry";

const bridge = window.__mockBridge!;
const NOW = Date.UTC(2026, 11, 16, 8, 0, 0);
const FACTOR = "0b7c3f2e-4d1a-4e5b-9c8d-1a2b3c4d5e6f";

async function flush() {
  for (let i = 0; i < 4; i += 1) await act(async () => undefined);
}

function typeInto(input: HTMLInputElement, value: string) {
  act(() => {
    const setter = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value")!.set!;
    setter.call(input, value);
    input.dispatchEvent(new Event("input", { bubbles: true }));
  });
}

beforeEach(() => {
  vi.useFakeTimers({ now: NOW, toFake: ["Date", "setInterval", "clearInterval", "setTimeout", "clearTimeout"] });
  bridge.reply("mfa_challenge", { ok: { id: "c0a1b2c3-d4e5-4f60-8a7b-8c9d0e1f2a3b", expires_at: NOW / 1000 + 90 } });
});

afterEach(() => {
  vi.useRealTimers();
  bridge.restore("mfa_challenge");
  document.body.innerHTML = "";
});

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
});
