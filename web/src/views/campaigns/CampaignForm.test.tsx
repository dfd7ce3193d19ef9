// The new-campaign form on the workspace page while "Create campaign" runs.
import { act } from "react";
import { afterEach, describe, expect, it } from "vitest";
import type { Rendered } from "../../testing/render";
import { typeInto } from "../../testing/render";
import { ACCOUNT, button, openWorkspace, PROMO, region, releaseAndRestore, settle } from "../../testing/workspace-page";

const bridge = window.__mockBridge!;
const TOUCHED = ["api_call:me", "api_call:promo_status", "api_call:campaigns", "api_call:create_campaign"];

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
