// The new-campaign form and the edit dialog on the workspace page while their save runs.
import { act } from "react";
import { afterEach, describe, expect, it } from "vitest";
import type { Rendered } from "../../testing/render";
import { allowModalDialogs, typeInto } from "../../testing/render";
import { ACCOUNT, button, openWorkspace, PROMO, region, releaseAndRestore, settle } from "../../testing/workspace-page";

const bridge = window.__mockBridge!;
const TOUCHED = ["api_call:me", "api_call:promo_status", "api_call:campaigns", "api_call:create_campaign", "api_call:edit_campaign"];

let view: Rendered | null = null;

afterEach(() => {
  view?.unmount();
  view = null;
  releaseAndRestore(TOUCHED);
  history.replaceState(null, "", "/");
});

const form = () => region("New campaign")!;
const field = (selector: string) => form().querySelector<HTMLInputElement>(selector)!;
const fields = () => [...form().querySelectorAll<HTMLInputElement>("input, textarea, select")];

describe("the new-campaign form while a campaign is created", () => {
  it("takes no edits until the reply, then clears what it sent and takes the next draft", async () => {
    bridge.reply("api_call:me", { ok: ACCOUNT });
    bridge.reply("api_call:promo_status", { ok: PROMO });
    bridge.reply("api_call:campaigns", { ok: [] });
    history.replaceState(null, "", "/?tab=Campaigns");
    view = await openWorkspace();

    typeInto(field('input[placeholder="One clear idea"]'), "Fresh bread daily");
    typeInto(field('input[type="url"]'), "https://bakery.example.com");
    bridge.hold("api_call:create_campaign");
    act(() => button("Create campaign", form())!.click());
    await settle();
    expect(fields().filter((element) => !element.disabled)).toEqual([]);

    bridge.release("api_call:create_campaign", { ok: { funding_source: "stripe", promo_claim_id: null } });
    await settle();
    expect(fields().filter((element) => element.disabled)).toEqual([]);
    expect(field('input[placeholder="One clear idea"]').value).toBe("");
    expect(field('input[type="url"]').value).toBe("");

    typeInto(field('input[placeholder="One clear idea"]'), "Trail maps");
    await settle();
    expect(field('input[placeholder="One clear idea"]').value).toBe("Trail maps");
  });
});

describe("the edit dialog while a campaign is saved", () => {
  it("takes no edits until the reply, then closes on what it sent", async () => {
    const campaign = {
      id: "3f1c2b4a-5d6e-4f70-8a91-b2c3d4e5f607",
      revision: 2,
      headline: "Fresh bread daily",
      offer_description: "",
      destination_url: "https://bakery.example.com/",
      background: "#33251f",
      image_fit: "contain",
      category_id: "uncategorized",
      state: "paused",
      review_status: "approved",
      funding_source: "stripe",
      funded_micros: 0,
    };
    bridge.reply("api_call:me", { ok: ACCOUNT });
    bridge.reply("api_call:promo_status", { ok: PROMO });
    bridge.reply("api_call:campaigns", { ok: [campaign] });
    history.replaceState(null, "", "/?tab=Campaigns");
    allowModalDialogs();
    view = await openWorkspace();
    act(() => button("Edit")!.click());
    await settle();
    const dialog = () => document.querySelector<HTMLDialogElement>("dialog.campaign-edit");
    const editable = () => [...dialog()!.querySelectorAll<HTMLInputElement>("input, textarea, select")].filter((element) => !element.disabled);
    const headline = () => dialog()!.querySelector<HTMLInputElement>("input[type=text], input:not([type])")!;
    typeInto(headline(), "Warm bread daily");

    bridge.hold("api_call:edit_campaign");
    act(() => button("Save campaign", dialog()!)!.click());
    await settle();
    expect(editable()).toEqual([]);

    bridge.release("api_call:edit_campaign", { ok: {} });
    await settle();
    expect(dialog()).toBeNull();
    const sent = bridge.calls().filter((call) => call.command === "api_call" && call.args.action === "edit_campaign");
    expect(sent.map((call) => (call.args.payload as { headline: string }).headline)).toEqual(["Warm bread daily"]);
  });
});
