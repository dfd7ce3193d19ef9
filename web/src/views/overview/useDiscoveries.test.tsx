import { act } from "react";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { useWorkspace } from "../../app/useWorkspace";
import type { Discovery } from "../../client/growth";
import { render, type Rendered } from "../../testing/render";
import { ACCOUNT, PROMO, settle } from "../../testing/workspace-page";
import type { Workspace } from "../../workspace/workspace";
import { useDiscoveries } from "./useDiscoveries";

const bridge = window.__mockBridge!;
const TOUCHED = ["api_call:me", "api_call:promo_status", "api_call:growth_profile", "api_call:growth_profile_update", "api_call:growth_discovery"];
const PROFILE = { role: "recipient", interest_category_ids: [], onboarding_completed_version: 1, onboarding_dismissed: false };
const ITEM = { placement_id: "placement-1", campaign_id: "campaign-1", headline: "Fresh bread daily", category_label: "Food", matches_interest: false };

let workspace: Workspace;
let shown: Discovery[] | null;
let view: Rendered | null = null;

function Probe() {
  workspace = useWorkspace();
  shown = useDiscoveries(workspace);
  return null;
}

async function chooseInterests(ids: string[]) {
  bridge.reply("api_call:growth_profile_update", { ok: { ...PROFILE, interest_category_ids: ids } });
  await act(() => workspace.growth.update({ interest_category_ids: ids }).then(() => undefined));
  await settle();
}

beforeEach(() => {
  bridge.reply("api_call:me", { ok: ACCOUNT });
  bridge.reply("api_call:promo_status", { ok: PROMO });
  bridge.reply("api_call:growth_profile", { ok: PROFILE });
  bridge.reply("api_call:growth_discovery", { ok: { items: [ITEM] } });
});

afterEach(() => {
  view?.unmount();
  view = null;
  for (const target of TOUCHED) bridge.restore(target);
});

describe("saved discoveries", () => {
  it("a reload that fails for the same account and epoch hides them; the next good reload shows them again", async () => {
    view = render(<Probe />);
    await settle();
    expect(shown?.map((item) => item.headline)).toEqual(["Fresh bread daily"]);

    bridge.reply("api_call:growth_discovery", { error: "Service temporarily unavailable." });
    await chooseInterests(["food"]);
    expect(shown).toBeNull();

    bridge.reply("api_call:growth_discovery", { ok: { items: [{ ...ITEM, matches_interest: true }] } });
    await chooseInterests(["food", "travel"]);
    expect(shown?.map((item) => item.matches_interest)).toEqual([true]);
  });
});
