// Adding a backup authenticator in a browser against the stand-in, after the reply of a code
// verification was lost: the service counted the verification (its session is fresh), but the
// page still holds the token from before it, so the service refuses the enrolment and the set-up
// asks for a current verification; a new code then finishes the set-up.
import { beforeEach, describe, expect, it } from "vitest";
import { button, opened, region } from "../workspace-page";
import { useBrowserHarness } from "./harness";

const harness = useBrowserHarness();

const SESSION_KEY = "sb-standin-auth-token";
const NEEDS_VERIFICATION = "Adding another authenticator needs a current verification.";
const NETWORK_TEXT = "Could not reach the service. Check your connection and retry.";
const CHALLENGE_GONE = "This authenticator is no longer on your account. Refresh Security and try again.";
const NEEDS_CURRENT_VERIFICATION = "The service needs a current verification first. Enter a code from an authenticator that already works.";

interface Account {
  user_id: string;
  email: string;
}

beforeEach(async () => {
  await harness.standIn.control("reset");
  // Frozen a step behind the page's clock, so that each code is the one the stand-in expects
  // until the test moves it on one step, to the page's time (the page reads the service's
  // times against its own clock).
  await harness.standIn.control("clock", { now: Math.floor(Date.now() / 1000) - 30 });
});

describe("a backup authenticator after a lost verification reply", () => {
  it("the enrolment refused insufficient_aal asks for a current verification; a new code finishes the set-up", { timeout: 90_000 }, async () => {
    const account = (await harness.standIn.control("seed")) as Account;
    const phone = (await harness.standIn.control("factors", { user_id: account.user_id, friendly_name: "Phone", verified: true })) as { id: string };
    const session = await harness.standIn.control("session", account);
    const { page, finish } = await harness.open("/?tab=Preferences", { storage: { [SESSION_KEY]: JSON.stringify(session) } });
    await opened(page);
    const security = region(page, "Security");
    const dialog = page.getByRole("dialog", { name: "Add a backup authenticator" });
    const codeField = dialog.getByRole("textbox", { name: "Six-digit code from your authenticator" });
    const startAdding = async () => {
      await security.getByRole("button", { name: "Add authenticator" }).click();
      await dialog.getByRole("button", { name: "Continue" }).click();
    };
    const enrolments = async () =>
      (await harness.standIn.log("/auth/v1/factors")).filter((entry) => entry.method === "POST" && entry.outcome === "replied").map((entry) => entry.status);

    await startAdding();
    await dialog.getByText(NEEDS_VERIFICATION, { exact: false }).waitFor();
    const verifyRoute = `/auth/v1/factors/${phone.id}/verify`;
    await harness.standIn.control("faults", { route: verifyRoute, commit_then_drop: true });
    await codeField.fill(await harness.standIn.factorCode(phone.id));
    await button(page, "Verify and continue").click();
    await harness.standIn.logged((entry) => entry.route === verifyRoute && entry.outcome === "committed_then_dropped");
    // The page never heard the answer. Chromium sends the request again when the connection it
    // reused closes without a reply; the challenge is used up by then, so the page reads either
    // the lost connection or the refusal of the resent request. The person leaves and starts
    // adding again.
    await dialog.getByText(NETWORK_TEXT).or(dialog.getByText(CHALLENGE_GONE)).waitFor();
    await page.keyboard.press("Escape");
    await dialog.waitFor({ state: "detached" });

    await startAdding();
    await dialog.getByText(NEEDS_CURRENT_VERIFICATION).waitFor();
    await dialog.getByText(NEEDS_VERIFICATION, { exact: false }).waitFor();
    expect(await enrolments()).toEqual([403]);

    // The code already accepted is good once: the next step's code verifies, now with a reply.
    await harness.standIn.control("clock", { advance: 30 });
    await codeField.fill(await harness.standIn.factorCode(phone.id));
    await button(page, "Verify and continue").click();
    await button(page, "Continue to setup").click();
    await page.getByRole("img", { name: "Authenticator setup QR code" }).waitFor();
    expect(await enrolments()).toEqual([403, 200]);
    await finish();
    //("STEP 27", Date.now());
  });
});
