import { act } from "react";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { useWorkspace } from "../../app/useWorkspace";
import type { Workspace } from "../../workspace/workspace";
import { render, type Rendered } from "../../testing/render";
import { CREDIT_EXPIRED, useCreateCampaign } from "./useCreateCampaign";

const bridge = window.__mockBridge!;
const ACCOUNT = { user_id: "user-1", environment: "test", restricted: false, closure_requested_at: null };
const CLAIM_ID = "3f0c8a52-7d1e-4b6a-9c3f-0a1b2c3d4e5f";
const NOW = Date.parse("2026-12-16T09:00:00.000Z");
const TOUCHED = ["api_call:me", "api_call:promo_status", "api_call:campaigns", "api_call:upload_asset", "api_call:create_campaign"];
const IMAGE = { png_base64: "iVBORw0KGgo=", preview: "data:image/png;base64,iVBORw0KGgo=", name: "logo.png" };

let workspace: Workspace;
let submit: () => Promise<void>;
let view: Rendered | null = null;

function Probe() {
  workspace = useWorkspace();
  submit = useCreateCampaign(workspace, false, () => NOW);
  return null;
}

async function settle() {
  for (let i = 0; i < 6; i += 1) await act(() => new Promise((resolve) => setTimeout(resolve, 0)));
}

const sent = (action: string) =>
  bridge
    .calls()
    .filter((call) => call.command === "api_call" && call.args.action === action)
    .map((call) => call.args.payload as Record<string, unknown>);

async function mountWithDraft(promo: unknown) {
  bridge.reply("api_call:promo_status", { ok: promo });
  view = render(<Probe />);
  await settle();
  act(() => {
    workspace.setTab("Campaigns");
    workspace.setHeadline("Fresh bread daily");
    workspace.setUrl("https://bakery.example.com");
    workspace.setImage(IMAGE);
  });
  await settle();
}

async function press() {
  await act(() => submit());
  await settle();
}

beforeEach(() => {
  bridge.reply("api_call:me", { ok: ACCOUNT });
  bridge.reply("api_call:campaigns", { ok: [] });
  bridge.reply("api_call:upload_asset", { ok: { id: "asset-1" } });
});

afterEach(() => {
  view?.unmount();
  view = null;
  for (const target of TOUCHED) bridge.restore(target);
});

describe("creating a campaign", () => {
  it("a failure after the upload is retried with the same key and no new upload; an edit makes a new key", async () => {
    await mountWithDraft({ can_claim: false, promotion: null, claim: null });
    const [uploads, creates] = [sent("upload_asset").length, sent("create_campaign").length];

    bridge.reply("api_call:create_campaign", { error: "campaign_limit" });
    await press();
    expect(workspace.error).toBe("You have 100 active campaigns. Archive an unused campaign to make room.");
    await press();
    act(() => {
      workspace.setHeadline("Fresh bread daily!");
      workspace.draftChanged();
    });
    await press();

    const attempts = sent("create_campaign").slice(creates);
    expect(sent("upload_asset").length - uploads).toBe(1);
    expect(attempts).toHaveLength(3);
    expect(attempts.map((payload) => payload.asset_id)).toEqual(["asset-1", "asset-1", "asset-1"]);
    expect(attempts[1].idempotency_key).toBe(attempts[0].idempotency_key);
    expect(attempts[2].idempotency_key).not.toBe(attempts[0].idempotency_key);
    expect(attempts[0]).toMatchObject({ headline: "Fresh bread daily", destination_url: "https://bakery.example.com/" });
    expect("promo_claim_id" in attempts[0]).toBe(false);
  });

  it("empties the texts after a success, keeps the look, and renews the key", async () => {
    await mountWithDraft({ can_claim: false, promotion: null, claim: null });
    bridge.reply("api_call:create_campaign", { ok: { funding_source: "stripe", promo_claim_id: null } });
    const key = workspace.campaignKey;
    await press();
    expect(workspace.notice).toBe("Campaign created for review. Add budget after the offer is approved.");
    expect([workspace.headline, workspace.url, workspace.image]).toEqual(["", "", IMAGE]);
    expect(workspace.campaignKey).not.toBe(key);
    expect(workspace.fundingIntent).toBeNull();
  });

  it("refuses an expired claim locally on a new attempt, and sends a retry whose claim expired meanwhile", async () => {
    const claim = (expires_at: string) => ({
      can_claim: false,
      promotion: null,
      claim: { id: CLAIM_ID, state: "claimed", expires_at, promotion: { credit_micros: 25_000_000, name: "Launch credit" } },
    });
    await mountWithDraft(claim("2026-12-16T08:59:59.000Z"));
    const creates = sent("create_campaign").length;
    await press();
    expect(workspace.error).toBe(CREDIT_EXPIRED);
    expect(sent("create_campaign").length).toBe(creates);

    // An attempt made while the claim was valid, whose reply did not confirm the credit.
    view!.unmount();
    await mountWithDraft(claim("2026-12-16T10:00:00.000Z"));
    bridge.reply("api_call:create_campaign", { ok: { funding_source: "stripe", promo_claim_id: null } });
    await press();
    expect(workspace.error).toBe(
      "Your launch credit could not be confirmed on this campaign. Check the campaign list, then retry.",
    );
    act(() => workspace.setReload((count) => count + 1));
    bridge.reply("api_call:promo_status", { ok: claim("2026-12-16T08:00:00.000Z") });
    await settle();
    bridge.reply("api_call:create_campaign", { ok: { funding_source: "promo", promo_claim_id: CLAIM_ID } });
    await press();
    const attempts = sent("create_campaign").slice(creates);
    expect(attempts.map((payload) => payload.promo_claim_id)).toEqual([CLAIM_ID, CLAIM_ID]);
    expect(attempts[1].idempotency_key).toBe(attempts[0].idempotency_key);
    expect(workspace.notice).toBe("Promo campaign created. Start it from the campaign list once it is approved.");
  });
});
