// When the budget dialog is there, and that a form belongs to one account, campaign and kind of
// payment.
import { act } from "react";
import { afterEach, beforeAll, describe, expect, it } from "vitest";
import { BudgetDialog } from "../money/BudgetDialog";
import type { CampaignRecord } from "../client/campaigns";
import { allowModalDialogs, render, typeInto, type Rendered } from "../testing/render";
import { ACCOUNT, PROMO, settle } from "../testing/workspace-page";
import type { Workspace } from "../workspace/workspace";
import { useWorkspace } from "./useWorkspace";

const bridge = window.__mockBridge!;
const TOUCHED = ["api_call:me", "api_call:promo_status", "api_call:financial_request_status"];
const CAMPAIGN = (id: string, headline: string) => ({ id, headline, state: "paused", funding_source: "paid", funded_micros: 0 }) as CampaignRecord;
const FIRST = CAMPAIGN("3f1c2b4a-5d6e-4f70-8a91-b2c3d4e5f607", "Fresh coffee");
const SECOND = CAMPAIGN("4a2d3c5b-6e7f-4081-9ba2-c3d4e5f60718", "Trail maps");

let workspace: Workspace;
let view: Rendered | null = null;

function Probe() {
  workspace = useWorkspace();
  return <BudgetDialog workspace={workspace} />;
}

const amount = () => document.querySelector<HTMLInputElement>('dialog input[inputmode="decimal"]');

async function open(signedIn: boolean) {
  bridge.reply("api_call:me", signedIn ? { ok: ACCOUNT } : { error: "invalid_session" });
  bridge.reply("api_call:promo_status", { ok: PROMO });
  bridge.reply("api_call:financial_request_status", { ok: null });
  view = render(<Probe />);
  await settle();
}

beforeAll(allowModalDialogs);

afterEach(() => {
  view?.unmount();
  view = null;
  localStorage.clear();
  for (const target of TOUCHED) bridge.restore(target);
});

describe("the budget dialog", () => {
  it("stays closed for a request while nobody is signed in", async () => {
    await open(false);
    act(() => workspace.setBudget({ campaign: FIRST, checkout: false }));
    await settle();
    expect(document.querySelector("dialog")).toBeNull();
  });

  it("starts a new form for another campaign or kind of payment", async () => {
    await open(true);
    act(() => workspace.setBudget({ campaign: FIRST, checkout: false }));
    await settle();
    typeInto(amount()!, "12");
    expect(amount()!.value).toBe("12");

    act(() => workspace.setBudget({ campaign: SECOND, checkout: false }));
    await settle();
    expect(document.querySelector(".budget-headline")?.textContent).toBe("Trail maps");
    expect(amount()!.value).toBe("5");

    typeInto(amount()!, "30");
    act(() => workspace.setBudget({ campaign: SECOND, checkout: true }));
    await settle();
    expect(amount()!.value).toBe("5");
    typeInto(amount()!, "40");
    expect(amount()!.value).toBe("40");
  });
});
