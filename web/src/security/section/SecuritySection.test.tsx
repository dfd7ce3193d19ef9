import { act } from "react";
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import type { MockReply } from "../../testing/mock-bridge";
import { allowModalDialogs, click, render, typeInto, type Rendered } from "../../testing/render";
import { NOT_SET_UP, trustedStatus } from "../../testing/security-status";
import { SecuritySection } from "./SecuritySection";
import { BEGIN_AMBIGUOUS, EXPIRED_BLOCK, EXPIRED_ON_SCREEN } from "./setup-texts";

const bridge = window.__mockBridge!;
const NOW = Date.UTC(2026, 11, 16, 8, 0, 0);
const PHONE_ID = "0b7c3f2e-4d1a-4e5b-9c8d-1a2b3c4d5e6f";
const TABLET_ID = "3eaf6b5a-7a4d-4b8e-bf1a-4d5e6f708192";
const OTHER_ID = "4fb07c6b-8b5e-4c9f-8a2b-5e6f708192a3";
const AUTHORIZATION = "1c8d4f3e-5e2b-4f6c-8d9e-2b3c4d5e6f70";
const OTHER_AUTHORIZATION = "5a9e6d4f-6f3c-4a7d-9e0f-3c4d5e6f7082";
const PHONE = { id: PHONE_ID, friendly_name: "Phone", factor_type: "totp", status: "verified" };
const TABLET = { id: TABLET_ID, friendly_name: "Tablet", factor_type: "totp", status: "verified" };
const trustTime = (offsetSeconds: number) => new Date(NOW + offsetSeconds * 1000).toISOString().replace("Z", "000Z");
const begun = (expiresIn = 600, mode = "first_setup"): MockReply => ({ ok: { authorization_id: AUTHORIZATION, mode, expires_at: trustTime(expiresIn) } });
const bound = (factorId = PHONE_ID, expiresIn = 600): MockReply => ({ ok: { bound: true, factor_id: factorId, expires_at: trustTime(expiresIn) } });
const TARGETS = [
  "api_call:security_status",
  "mfa_list",
  "api_call:mfa_trust_begin",
  "mfa_enroll",
  "api_call:mfa_trust_bind",
  "api_call:mfa_trust_cancel",
  "api_call:mfa_trust_status",
  "mfa_challenge",
  "mfa_verify",
  "mfa_unenroll",
];

async function flush() {
  for (let i = 0; i < 12; i += 1) await act(async () => undefined);
}

let callsBefore = 0;
const commandCalls = (command: string) =>
  bridge.calls().slice(callsBefore).filter((call) => call.command === command).map((call) => call.args);
const actionPayloads = (action: string) => commandCalls("api_call").filter((args) => args.action === action).map((args) => args.payload);

const body = () => document.body;
const buttonNamed = (label: string, within: ParentNode = body()) =>
  [...within.querySelectorAll("button")].find((button) => button.textContent === label) ?? null;
const selectNamed = (label: string) =>
  [...body().querySelectorAll("label")].find((candidate) => candidate.textContent?.startsWith(label))?.parentElement?.querySelector("select") ?? null;

function choose(select: HTMLSelectElement, value: string) {
  act(() => {
    Object.getOwnPropertyDescriptor(HTMLSelectElement.prototype, "value")!.set!.call(select, value);
    select.dispatchEvent(new Event("change", { bubbles: true }));
  });
}

function typeCode(code: string) {
  typeInto(body().querySelector<HTMLInputElement>('input[autocomplete="one-time-code"]')!, code);
}

const setNotice = vi.fn();
const reportError = vi.fn();

async function openSection(replies: Record<string, MockReply>): Promise<Rendered> {
  for (const [target, reply] of Object.entries(replies)) bridge.reply(target, reply);
  callsBefore = bridge.calls().length;
  const rendered = render(<SecuritySection setNotice={setNotice} reportError={reportError} />);
  await flush();
  return rendered;
}

async function startFirstSetup() {
  click(buttonNamed("Set up an authenticator"));
  await flush();
  click(buttonNamed("Continue"));
  await flush();
}

beforeAll(allowModalDialogs);

beforeEach(() => {
  setNotice.mockClear();
  reportError.mockClear();
  vi.useFakeTimers({ now: NOW, toFake: ["Date", "setInterval", "clearInterval", "setTimeout", "clearTimeout"] });
  bridge.reply("mfa_challenge", { ok: { id: "2d9e5a4f-6f3c-4a7d-ae0f-3c4d5e6f7081", expires_at: NOW / 1000 + 300 } });
});

afterEach(() => {
  vi.useRealTimers();
  for (const target of TARGETS) {
    bridge.release(target);
    bridge.restore(target);
  }
  document.body.innerHTML = "";
});

const SET_UP_REPLIES: Record<string, MockReply> = {
  "api_call:security_status": { ok: NOT_SET_UP },
  mfa_list: { ok: { factors: [] } },
  "api_call:mfa_trust_begin": begun(),
  mfa_enroll: { ok: { id: PHONE_ID, totp: { qr_code: "<svg xmlns='http://www.w3.org/2000/svg'/>", secret: "JBSWY3DPEHPK3PXP" } } },
  "api_call:mfa_trust_cancel": { ok: { cancelled: true, cancelled_at: trustTime(1) } },
};

describe("setting up an authenticator", () => {
  it.each<[string, MockReply, number]>([
    ["a bind refused for good", { error: "trust_conflict" }, 1],
    ["a bind that holds another authenticator", bound(OTHER_ID), 1],
    ["a bind that has already expired", bound(PHONE_ID, -1), 1],
    ["a bind whose outcome is unknown", { error: "Service unavailable." }, 0],
  ])("%s cancels its authorisation that many times; a new set-up then starts afresh", async (_name, bindReply, cancels) => {
    const rendered = await openSection({ ...SET_UP_REPLIES, "api_call:mfa_trust_bind": bindReply });
    await startFirstSetup();
    expect(actionPayloads("mfa_trust_cancel")).toEqual(
      Array.from({ length: cancels }, () => ({ request_id: expect.any(String), authorization_id: AUTHORIZATION })),
    );

    // Closing the dialog cancels only what is left to cancel.
    act(() => {
      body().querySelector("dialog")!.dispatchEvent(new Event("cancel"));
    });
    await flush();
    expect(actionPayloads("mfa_trust_cancel")).toHaveLength(1);

    bridge.reply("api_call:mfa_trust_bind", bound());
    await startFirstSetup();
    const begins = actionPayloads("mfa_trust_begin") as { request_id: string }[];
    expect(begins).toHaveLength(2);
    expect(begins[1].request_id).not.toBe(begins[0].request_id);
    expect(body().querySelector('img[alt="Authenticator setup QR code"]')).not.toBeNull();
    rendered.unmount();
  });

  it("an authorisation that expires on screen shows both of its lines and sends no code", async () => {
    const rendered = await openSection({ ...SET_UP_REPLIES, "api_call:mfa_trust_begin": begun(60), "api_call:mfa_trust_bind": bound() });
    await startFirstSetup();
    typeCode("123456");
    await act(async () => vi.advanceTimersByTime(61_000));
    await flush();
    const lines = [...body().querySelectorAll(".security-expired [role]")].map((line) => line.textContent);
    expect(lines).toEqual([EXPIRED_BLOCK, EXPIRED_ON_SCREEN]);
    expect(commandCalls("mfa_verify")).toEqual([]);
    expect(buttonNamed("Remove expired setup")).not.toBeNull();
    rendered.unmount();
  });
});

describe("leaving a set-up", () => {
  it("Cancel after a begin whose reply was lost cancels what its replay returns, once; a new set-up then starts at once", async () => {
    const rendered = await openSection({ ...SET_UP_REPLIES, "api_call:mfa_trust_begin": { error: "Service unavailable." }, "api_call:mfa_trust_bind": bound() });
    await startFirstSetup();
    expect(body().textContent).toContain(BEGIN_AMBIGUOUS);

    // The service had granted it: the same request answers its first outcome.
    bridge.reply("api_call:mfa_trust_begin", begun());
    click(buttonNamed("Cancel"));
    await flush();
    const begins = () => (actionPayloads("mfa_trust_begin") as { request_id: string }[]).map((payload) => payload.request_id);
    const [first] = begins();
    expect(begins()).toEqual([first, first]);
    expect(actionPayloads("mfa_trust_cancel")).toEqual([{ request_id: expect.any(String), authorization_id: AUTHORIZATION }]);
    expect(body().querySelector("dialog")).toBeNull();

    bridge.reply("api_call:mfa_trust_begin", { ok: { authorization_id: OTHER_AUTHORIZATION, mode: "first_setup", expires_at: trustTime(600) } });
    await startFirstSetup();
    expect(begins()).toHaveLength(3);
    expect(begins()[2]).not.toBe(first);
    expect(body().querySelector('img[alt="Authenticator setup QR code"]')).not.toBeNull();
    expect(actionPayloads("mfa_trust_cancel")).toHaveLength(1);
    rendered.unmount();
  });

  it("Escape while the status is read keeps the dialog, and the step the read leads to can then be left", async () => {
    const rendered = await openSection({ ...SET_UP_REPLIES, "api_call:security_status": { ok: trustedStatus([PHONE_ID], false) }, mfa_list: { ok: { factors: [PHONE] } } });
    click(buttonNamed("Add authenticator"));
    await flush();
    bridge.hold("api_call:security_status");
    click(buttonNamed("Continue"));
    await flush();
    const escape = () => act(() => void body().querySelector("dialog")!.dispatchEvent(new Event("cancel")));
    escape();
    await flush();
    expect(buttonNamed("Continue", body().querySelector("dialog.security-add")!)).not.toBeNull();

    bridge.release("api_call:security_status");
    await flush();
    expect(body().textContent).toContain("Adding another authenticator needs a current verification.");
    escape();
    await flush();
    expect(body().querySelector("dialog")).toBeNull();
    expect(actionPayloads("mfa_trust_begin")).toEqual([]);
    expect(actionPayloads("mfa_trust_cancel")).toEqual([]);
    rendered.unmount();
  });

  const backupReplies: Record<string, MockReply> = {
    ...SET_UP_REPLIES,
    "api_call:security_status": { ok: trustedStatus([PHONE_ID], false) },
    mfa_list: { ok: { factors: [PHONE] } },
    "api_call:mfa_trust_begin": begun(600, "backup"),
    mfa_enroll: { ok: { id: TABLET_ID, totp: { qr_code: "<svg xmlns='http://www.w3.org/2000/svg'/>", secret: "JBSWY3DPEHPK3PXP" } } },
    "api_call:mfa_trust_bind": bound(TABLET_ID),
  };
  it.each<[string, () => Promise<void>, string]>([
    ["the name step", async () => {
      click(buttonNamed("Add authenticator"));
      await flush();
    }, "Continue"],
    ["the ready step", async () => {
      click(buttonNamed("Add authenticator"));
      await flush();
      click(buttonNamed("Continue"));
      await flush();
      bridge.reply("api_call:security_status", { ok: trustedStatus([PHONE_ID], true) });
      typeCode("123456");
      click(buttonNamed("Verify and continue"));
      await flush();
    }, "Continue to setup"],
  ])("a status read that fails on %s says so, and the button then goes on", async (_name, reach, label) => {
    const rendered = await openSection(backupReplies);
    await reach();
    bridge.reply("api_call:security_status", { ok: {} });
    click(buttonNamed(label));
    await flush();
    const shown = body().querySelector("dialog.security-add [role=alert]")?.textContent;
    expect(shown).toBe("Your authenticator status could not be read, so sensitive actions stay locked. Refresh Security and try again.");

    bridge.reply("api_call:security_status", { ok: trustedStatus([PHONE_ID], true) });
    click(buttonNamed(label));
    await flush();
    expect(actionPayloads("mfa_trust_begin")).toHaveLength(1);
    expect(body().querySelector('img[alt="Authenticator setup QR code"]')).not.toBeNull();
    rendered.unmount();
  });
});

describe("removing an authenticator", () => {
  it("verifies with another authenticator than the one chosen for removal, also after choosing again", async () => {
    const rendered = await openSection({
      "api_call:security_status": { ok: trustedStatus([PHONE_ID, TABLET_ID], false) },
      mfa_list: { ok: { factors: [PHONE, TABLET] } },
    });
    click(body().querySelectorAll<HTMLButtonElement>(".security-factors button")[0]);
    await flush();
    const challenged = () => commandCalls("mfa_challenge").map((args) => args.factorId);
    expect(selectNamed("Authenticator to remove")!.value).toBe(PHONE_ID);
    expect(selectNamed("Verify with")!.value).toBe(TABLET_ID);
    expect(challenged()).toEqual([TABLET_ID]);

    choose(selectNamed("Authenticator to remove")!, TABLET_ID);
    await flush();
    expect(selectNamed("Verify with")!.value).toBe(PHONE_ID);
    expect(challenged()).toEqual([TABLET_ID, PHONE_ID]);

    bridge.reply("api_call:security_status", { ok: trustedStatus([PHONE_ID, TABLET_ID], true) });
    typeCode("123456");
    click(buttonNamed("Verify for removal"));
    await flush();
    expect(commandCalls("mfa_verify").map((args) => args.factorId)).toEqual([PHONE_ID]);
    expect(body().textContent).toContain("Verified. You can now remove the authenticator.");
    click(buttonNamed("Remove authenticator", body().querySelector("dialog")!));
    await flush();
    expect(commandCalls("mfa_unenroll")).toEqual([{ factorId: TABLET_ID }]);
    rendered.unmount();
  });

  it("a removal after which the session was found gone is reported done and asks for a new sign-in", async () => {
    const rendered = await openSection({
      "api_call:security_status": { ok: trustedStatus([PHONE_ID, TABLET_ID], true) },
      mfa_list: { ok: { factors: [PHONE, TABLET] } },
      mfa_unenroll: { ok: { removed: true, session_error: "Sign in to continue." } },
    });
    click(buttonNamed("Remove authenticator"));
    await flush();
    click(buttonNamed("Remove authenticator", body().querySelector("dialog")!));
    await flush();
    expect(commandCalls("mfa_unenroll")).toEqual([{ factorId: PHONE_ID }]);
    expect(body().querySelector("dialog")).toBeNull();
    expect(setNotice.mock.calls).toEqual([["Authenticator removed. Your other authenticators still verify sensitive actions."]]);
    expect(reportError.mock.calls.map(([failure]) => String((failure as Error).message))).toEqual(["Sign in to continue."]);
    rendered.unmount();
  });
});

describe("a factor verified while the section's lists were older", () => {
  const UNFINISHED_TABLET = { ...TABLET, status: "unverified" };
  const enrolTablet: MockReply = { ok: { id: TABLET_ID, totp: { qr_code: "<svg xmlns='http://www.w3.org/2000/svg'/>", secret: "JBSWY3DPEHPK3PXP" } } };
  const tabletBound = { ...trustedStatus([PHONE_ID], false).factor_trust, pending: { state: "bound", authorization_id: AUTHORIZATION, mode: "backup", factor_id: TABLET_ID, expires_at: trustTime(600) } };

  it.each<[string, () => Promise<Rendered>]>([
    ["an unfinished Tablet verified behind the page's back", async () => {
      const rendered = await openSection({
        "api_call:security_status": { ok: trustedStatus([PHONE_ID], false) },
        mfa_list: { ok: { factors: [PHONE, UNFINISHED_TABLET] } },
        "api_call:mfa_trust_status": { ok: tabletBound },
        "api_call:mfa_trust_cancel": { ok: { cancelled: true, cancelled_at: trustTime(1) } },
      });
      bridge.reply("mfa_list", { ok: { factors: [PHONE, TABLET] } });
      click(buttonNamed("Remove unfinished setup"));
      await flush();
      return rendered;
    }],
  ])("%s: the removal dialog removes Tablet and Phone stays", async (_name, arrive) => {
    const rendered = await arrive();
    expect(actionPayloads("mfa_trust_cancel")).toEqual([{ request_id: expect.any(String), authorization_id: AUTHORIZATION }]);
    const dialog = body().querySelector("dialog.security-remove")!;
    expect(dialog).not.toBeNull();
    expect(selectNamed("Authenticator to remove")!.value).toBe(TABLET_ID);
    expect(commandCalls("mfa_challenge").at(-1)).toEqual({ factorId: PHONE_ID });

    bridge.reply("api_call:security_status", { ok: trustedStatus([PHONE_ID], true) });
    typeCode("123456");
    click(buttonNamed("Verify for removal"));
    await flush();
    bridge.reply("mfa_list", { ok: { factors: [PHONE] } });
    click(buttonNamed("Remove authenticator", dialog));
    await flush();
    expect(commandCalls("mfa_unenroll")).toEqual([{ factorId: TABLET_ID }]);
    expect(body().querySelector("dialog.security-remove")).toBeNull();
    const listed = [...body().querySelectorAll('[aria-label="Authenticators"] li > span:first-child')].map((name) => name.textContent);
    expect(listed).toEqual(["Phone"]);
    rendered.unmount();
  });

  it("a backup Tablet whose code was accepted but not saved, then \"Not now\", keeps its authorisation and is saved later", async () => {
    const rendered = await openSection({
      ...SET_UP_REPLIES,
      "api_call:security_status": { ok: trustedStatus([PHONE_ID], true) },
      mfa_list: { ok: { factors: [PHONE] } },
      "api_call:mfa_trust_begin": begun(600, "backup"),
      mfa_enroll: enrolTablet,
      "api_call:mfa_trust_bind": bound(TABLET_ID),
      mfa_verify: { error: "mfa_persistence_pending" },
      "api_call:mfa_trust_commit": { ok: { trusted: true, factor_id: TABLET_ID, trusted_at: trustTime(2), source: "backup" } },
    });
    click(buttonNamed("Add authenticator"));
    await flush();
    click(buttonNamed("Continue"));
    await flush();
    typeCode("123456");
    click(buttonNamed("Verify and finish setup"));
    await flush();
    bridge.restore("mfa_verify");
    click(buttonNamed("Not now"));
    await flush();
    expect(actionPayloads("mfa_trust_cancel")).toEqual([]);
    expect(actionPayloads("mfa_trust_commit")).toEqual([]);
    expect(body().querySelector("dialog.security-remove")).toBeNull();

    // The person comes back to it: the save goes on with the authorisation kept.
    click(buttonNamed("Retry saving authenticator"));
    await flush();
    expect(actionPayloads("mfa_trust_commit")).toEqual([{ request_id: expect.any(String), authorization_id: AUTHORIZATION }]);
    expect(setNotice.mock.calls).toEqual([["Authenticator saved. Sensitive actions will ask for your code when the service requires it."]]);
    rendered.unmount();
  });

  it("a named factor that is not verified is never swapped for another", async () => {
    const rendered = await openSection({
      "api_call:security_status": { ok: trustedStatus([PHONE_ID], false) },
      mfa_list: { ok: { factors: [PHONE, UNFINISHED_TABLET] } },
      "api_call:mfa_trust_status": { ok: tabletBound },
      "api_call:mfa_trust_cancel": { ok: { cancelled: true, cancelled_at: trustTime(1) } },
    });
    // The service says verified, the refreshed list not (yet): nothing is offered for removal.
    bridge.reply("mfa_unenroll", { error: "mfa_fresh_required" });
    click(buttonNamed("Remove unfinished setup"));
    await flush();
    const dialog = body().querySelector("dialog.security-remove")!;
    expect(dialog.textContent).toContain("No active authenticator was found. Refresh to update the status.");
    expect(buttonNamed("Remove authenticator", dialog)!.disabled).toBe(true);
    expect(commandCalls("mfa_challenge")).toEqual([]);
    click(buttonNamed("Keep authenticator", dialog));
    await flush();
    expect(commandCalls("mfa_unenroll")).toEqual([{ factorId: TABLET_ID }]);
    rendered.unmount();
  });
});
