// The whole page once what a banner or line asked for has been done: the words go, and the
// person's next step works.
import { act } from "react";
import { afterEach, beforeAll, describe, expect, it } from "vitest";
import { NO_KEYRING_SERVICE } from "../messages/session-errors";
import { allowModalDialogs, typeInto, type Rendered } from "../testing/render";
import { trustedStatus } from "../testing/security-status";
import { ACCOUNT, accountBadge, button, openWorkspace, pageText, press, PROMO, region, releaseAndRestore } from "../testing/workspace-page";

const bridge = window.__mockBridge!;
const TOUCHED = ["api_call:me", "api_call:promo_status", "api_call:account_export", "api_call:security_status", "mfa_list", "mfa_challenge"];
const FACTOR = "0b7c3f2e-4d1a-4e5b-9c8d-1a2b3c4d5e6f";
const CHALLENGE = "c0a1b2c3-d4e5-4f60-8a7b-8c9d0e1f2a3b";
const STEP_UP_NEEDED = "This action needs a verification code from your authenticator. Enter the code to continue.";

let view: Rendered | null = null;
const dialog = () => document.querySelector("dialog");

async function open(path: string) {
  history.replaceState(null, "", path);
  view = await openWorkspace();
}

beforeAll(allowModalDialogs);

afterEach(() => {
  view?.unmount();
  view = null;
  releaseAndRestore(TOUCHED);
  history.replaceState(null, "", "/");
});

describe("Verify it's you, once the code was accepted", () => {
  // The export refused for a code, then the code accepted in the dialog.
  async function verifyAfterRefusedExport() {
    bridge.reply("api_call:me", { ok: ACCOUNT });
    bridge.reply("api_call:promo_status", { ok: PROMO });
    bridge.reply("api_call:account_export", { error: "mfa_required" });
    bridge.reply("mfa_list", { ok: { factors: [{ id: FACTOR, friendly_name: "Phone", factor_type: "totp", status: "verified" }] } });
    bridge.reply("api_call:security_status", { ok: trustedStatus([FACTOR], false) });
    bridge.reply("mfa_challenge", { ok: { id: CHALLENGE, expires_at: Math.floor(Date.now() / 1000) + 90 } });
    await open("/?tab=Support");

    await press("Export account records");
    expect(pageText()).toContain(STEP_UP_NEEDED);
    expect(dialog()?.textContent).toContain("Verify it's you");

    bridge.reply("api_call:security_status", { ok: trustedStatus([FACTOR], true) });
    typeInto(dialog()!.querySelector("input")!, "123456");
    await press("Verify code", dialog()!);
    expect(dialog()?.textContent).toContain("Verification complete for account export.");
  }

  it.each([
    ["Back to account export", () => press("Back to account export", dialog()!)],
    ["Escape", () => act(() => void dialog()!.dispatchEvent(new Event("cancel")))],
  ])("after %s takes the refusal's banner away, and the export repeated is saved", async (_way, leave) => {
    await verifyAfterRefusedExport();

    await leave();
    expect(dialog()).toBeNull();
    expect(pageText()).toContain("Verification complete. Return to your task and continue it — nothing was submitted automatically.");
    expect(pageText()).not.toContain(STEP_UP_NEEDED);

    bridge.reply("api_call:account_export", { ok: { user_id: ACCOUNT.user_id, items: [], next_cursor: null } });
    await press("Export account records");
    expect(pageText()).toContain("Account export saved.");
    expect(pageText()).not.toContain(STEP_UP_NEEDED);
  });
});

describe("the sign-in panel's line that no keyring runs", () => {
  it("goes once an account opened, and the next sign-out shows the panel without it", async () => {
    bridge.reply("api_call:me", { error: NO_KEYRING_SERVICE });
    bridge.reply("api_call:promo_status", { ok: PROMO });
    await open("/?tab=Preferences");
    expect(region("Sign in")?.textContent).toContain(NO_KEYRING_SERVICE);

    // The keyring came: the sign-in is kept and the account opens.
    bridge.reply("api_call:me", { ok: ACCOUNT });
    await press("Continue with Google", region("Sign in")!);
    expect(accountBadge()).toBe("Test account");

    await press("Sign out");
    expect(region("Sign in")).not.toBeNull();
    expect(pageText()).not.toContain(NO_KEYRING_SERVICE);

    await press("Continue with Google", region("Sign in")!);
    expect(accountBadge()).toBe("Test account");
    expect(button("Sign out")).not.toBeNull();
  });
});
