// "Sign-in sessions" on the whole page: what the section says once the sign-out of the others
// was confirmed and the list that follows could not be read.
import { afterEach, beforeAll, describe, expect, it } from "vitest";
import { allowModalDialogs, type Rendered } from "../../testing/render";
import { ACCOUNT, accountBadge, openWorkspace, press, PROMO, region, releaseAndRestore } from "../../testing/workspace-page";

const bridge = window.__mockBridge!;
const TOUCHED = ["api_call:me", "api_call:promo_status", "api_call:sessions_page", "api_call:sign_out_others"];
const SESSIONS = {
  current_session_id: "4d2f8a10-6b3c-4e7d-9f01-2a3b4c5d6e70",
  items: [
    { id: "4d2f8a10-6b3c-4e7d-9f01-2a3b4c5d6e70", current: true, label: "This computer", created_at: null, updated_at: null, expires_at: null },
    { id: "5e3a9b21-7c4d-4f8e-a012-3b4c5d6e7f81", current: false, label: "Browser", created_at: null, updated_at: null, expires_at: null },
  ],
  total: 2,
  more: false,
};
const STAYS_SIGNED_IN = "This session stays signed in.";

let view: Rendered | null = null;
const section = () => region("Sign-in sessions")!;
const dialog = () => document.querySelector("dialog")!;

beforeAll(allowModalDialogs);

afterEach(() => {
  view?.unmount();
  view = null;
  releaseAndRestore(TOUCHED);
  history.replaceState(null, "", "/");
});

describe("the list reloaded after Sign out other sessions", () => {
  it.each<[string, unknown, string | null, boolean]>([
    ["refused because this session is gone", "invalid_session", null, true],
    ["unavailable", "Service temporarily unavailable.", "The list could not be refreshed just now. The sign-out above was already confirmed by the service.", false],
  ])("%s: the section's words and the sign-in prompt", async (_name, failure, note, signInAgain) => {
    bridge.reply("api_call:me", { ok: ACCOUNT });
    bridge.reply("api_call:promo_status", { ok: PROMO });
    bridge.reply("api_call:sessions_page", { ok: SESSIONS });
    bridge.reply("api_call:sign_out_others", { ok: { confirmed: true } });
    history.replaceState(null, "", "/?tab=Preferences");
    view = await openWorkspace();
    expect(section().textContent).toContain("Signed-in sessions for this account: 2.");

    await press("Sign out other sessions", section());
    bridge.reply("api_call:sessions_page", { error: failure });
    await press("Sign out", dialog());

    // Nothing says this session is still signed in when the service says it is gone.
    expect(section().textContent?.includes(STAYS_SIGNED_IN)).toBe(!signInAgain);
    if (note !== null) expect(section().textContent).toContain(note);
    expect(region("Sign-in recovery") !== null).toBe(signInAgain);
    if (!signInAgain) return;

    // The person signs in again and sees the list of the new session, with no word of the old one.
    await press("Sign in again");
    bridge.reply("api_call:sessions_page", { ok: SESSIONS });
    await press("Continue with Google");
    expect(accountBadge()).toBe("Test account");
    expect(section().textContent).toContain("Signed-in sessions for this account: 2.");
    expect(section().textContent).not.toContain(STAYS_SIGNED_IN);
    expect(section().textContent).not.toContain("could not be refreshed");
  });
});
