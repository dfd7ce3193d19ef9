import { act } from "react";
import { afterEach, beforeAll, describe, expect, it } from "vitest";
import { api } from "../../client/api";
import { registerStepUpHandler } from "../../client/prompt-handlers";
import { allowModalDialogs, render } from "../../testing/render";
import { StepUpDialog } from "./StepUpDialog";

const bridge = window.__mockBridge!;
const FACTOR = "0b7c3f2e-4d1a-4e5b-9c8d-1a2b3c4d5e6f";
const PHONE = { id: FACTOR, friendly_name: "Phone", factor_type: "totp", status: "verified" };

const status = (trust: Record<string, unknown>) => ({
  enforced: true,
  enrolled: trust.provider_enrolled ?? false,
  fresh: false,
  fresh_seconds: 900,
  fresh_until: null,
  factor_trust: {
    session_factor_trusted: false,
    provider_enrolled: false,
    trusted_factors: [],
    bootstrap: "eligible",
    recovery: null,
    pending: null,
    primary_methods: ["oauth"],
    ...trust,
  },
});

async function settle() {
  for (let i = 0; i < 5; i += 1) await act(() => new Promise((resolve) => setTimeout(resolve, 0)));
}

/** The action the step-up handler receives when `action` is answered "mfa_required". */
async function refusedAction(action: "withdraw" | "campaigns"): Promise<string> {
  let received = "";
  const unregister = registerStepUpHandler((name) => {
    received = name;
  });
  bridge.reply(`api_call:${action}`, { error: "mfa_required" });
  await api(action).catch(() => undefined);
  unregister();
  bridge.restore(`api_call:${action}`);
  return received;
}

beforeAll(allowModalDialogs);

afterEach(() => {
  bridge.restore("api_call:security_status");
  bridge.restore("mfa_list");
  document.body.innerHTML = "";
});

describe("step-up dialog", () => {
  it.each([
    ["withdraw", "withdrawal request"],
    ["campaigns", "sensitive action"],
  ] as const)("an answer to %s words itself around %j", async (action, label) => {
    bridge.reply("api_call:security_status", { ok: status({}) });
    const refused = await refusedAction(action);
    const rendered = render(<StepUpDialog action={refused} close={() => undefined} verified={() => undefined} goToSecurity={() => undefined} sessionError={() => undefined} />);
    await settle();
    expect(rendered.container.ownerDocument.body.textContent).toContain(`${label} needs a verification code, but no authenticator is set up`);
    rendered.unmount();
  });

  it.each<[string, Record<string, unknown>, string, string]>([
    [
      "an enrolled but untrusted provider authenticator",
      { provider_enrolled: true, bootstrap: "consumed" },
      "withdrawal request needs a trusted authenticator. A provider authenticator is enrolled, but it is not trusted for sensitive actions yet. Open Security to finish setup, then come back and continue.",
      "Set up an authenticator",
    ],
    [
      "trust lost",
      { provider_enrolled: true, bootstrap: "consumed", recovery: { reason: "all_trust_lost" } },
      "withdrawal request needs a trusted authenticator, but trust was lost for this account. Contact Support for recovery; your request is kept.",
      "Open Security settings",
    ],
  ])("%s gets its own text and button", async (_name, trust, text, buttonLabel) => {
    bridge.reply("api_call:security_status", { ok: status(trust) });
    bridge.reply("mfa_list", { ok: { factors: [PHONE] } });
    const rendered = render(<StepUpDialog action="withdraw" close={() => undefined} verified={() => undefined} goToSecurity={() => undefined} sessionError={() => undefined} />);
    await settle();
    const body = rendered.container.ownerDocument.body;
    expect(body.textContent).toContain(text);
    expect([...body.querySelectorAll("button")].map((button) => button.textContent)).toEqual(["Close", buttonLabel]);
    rendered.unmount();
  });

  it.each<[string, boolean, string]>([
    ["the page lost focus while the control was disabled", true, "Export account records"],
    ["focus stayed where it was", false, "Other control"],
  ])("closing gives focus back to the control that opened it when %s", async (_name, lost, focused) => {
    bridge.reply("api_call:security_status", { ok: status({}) });
    const trigger = document.createElement("button");
    trigger.textContent = "Export account records";
    const other = document.createElement("button");
    other.textContent = "Other control";
    document.body.append(trigger, other);
    if (!lost) other.focus();
    let open = true;
    const rendered = render(
      <StepUpDialog action="account_export" close={() => (open = false)} verified={() => undefined} goToSecurity={() => undefined} sessionError={() => undefined} trigger={{ current: trigger }} />,
    );
    await settle();
    act(() => void document.querySelector("dialog")!.dispatchEvent(new Event("cancel")));
    expect(open).toBe(false);
    // Closed as the workspace closes it: the dialog leaves the page.
    rendered.unmount();
    expect(document.activeElement?.textContent).toBe(focused);
  });
});
