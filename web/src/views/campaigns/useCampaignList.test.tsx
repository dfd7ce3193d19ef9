import { act } from "react";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { useWorkspace } from "../../app/useWorkspace";
import type { CampaignRecord } from "../../client/campaigns";
import { render, type Rendered } from "../../testing/render";
import { useCampaignList } from "./useCampaignList";

const bridge = window.__mockBridge!;
const ACCOUNT = { user_id: "user-1", environment: "test", restricted: false, closure_requested_at: null };
const TOUCHED = ["api_call:me", "api_call:campaigns", "api_call:campaign_continue_paid"];
const PROMO: CampaignRecord = { id: "promo-1", revision: 1, headline: "Fresh bread daily", funding_source: "promo" };
const CREATED = "Paid draft created from Fresh bread daily. It needs review and budget before you start it. Your promo campaign is unchanged.";
const ALREADY_LISTED = "Your paid continuation is already in the campaign list. Review its status and budget before starting it.";

let list: ReturnType<typeof useCampaignList>;
let view: Rendered | null = null;

function Probe() {
  list = useCampaignList(useWorkspace());
  return null;
}

async function settle() {
  for (let i = 0; i < 6; i += 1) await act(() => new Promise((resolve) => setTimeout(resolve, 0)));
}

const sent = () =>
  bridge
    .calls()
    .filter((call) => call.command === "api_call" && call.args.action === "campaign_continue_paid")
    .map((call) => call.args.payload as { idempotency_key: string; revision: number });

/**
 * Presses "Continue with a paid campaign" against the backend's rule: a key answers again only
 * for the same payload, else "idempotency_conflict"; the first continuation is created, later
 * ones find it.
 */
const answered = new Map<string, string>();
async function continuePaid(campaign: CampaignRecord) {
  const target = "api_call:campaign_continue_paid";
  bridge.hold(target);
  let pressed: Promise<unknown> = Promise.resolve();
  act(() => {
    pressed = list.actions.continuePaid(campaign);
  });
  await settle();
  const payload = JSON.stringify(sent().at(-1));
  const key = JSON.parse(payload).idempotency_key as string;
  const known = answered.get(key);
  const reply = known !== undefined && known !== payload
    ? { error: "idempotency_conflict" }
    : { ok: { created: answered.size === 0, campaign: { id: "paid-1" } } };
  if (known === undefined) answered.set(key, payload);
  bridge.release(target, reply);
  await act(() => pressed.then(() => undefined));
  await settle();
  return list.error || list.status;
}

beforeEach(async () => {
  bridge.reply("api_call:me", { ok: ACCOUNT });
  bridge.reply("api_call:campaigns", { ok: [PROMO] });
  view = render(<Probe />);
  await settle();
});

afterEach(() => {
  view?.unmount();
  view = null;
  for (const target of TOUCHED) bridge.restore(target);
});

describe("continuing a promo campaign as a paid one", () => {
  it("repeats reuse the key; once the campaign's revision moved, a new key reaches the existing continuation", async () => {
    answered.clear();
    const before = sent().length;
    expect(await continuePaid(PROMO)).toBe(CREATED);
    expect(await continuePaid(PROMO)).toBe(ALREADY_LISTED);
    // Paused or started meanwhile: the old key with the new revision would be a conflict.
    const changed = { ...PROMO, revision: 2 };
    expect(await continuePaid(changed)).toBe(ALREADY_LISTED);
    expect(await continuePaid(changed)).toBe(ALREADY_LISTED);

    const [first, repeat, afterChange, repeatAfterChange] = sent().slice(before);
    expect(repeat).toEqual(first);
    expect(afterChange.idempotency_key).not.toBe(first.idempotency_key);
    expect(repeatAfterChange).toEqual(afterChange);
  });
});
