// "Checkout history" below the campaign list: every checkout with its state, "Continue checkout"
// for one still awaiting payment, "Refund unused budget" for a paid one; and the budget refunds.
import { useEffect, useState } from "react";
import type { Workspace } from "../workspace/workspace";
import { api } from "../client/api";
import type { CampaignRecord } from "../client/campaigns";
import { Button, DataTable, Heading, Notice, Panel, Text } from "../design";
import { useCursorPager } from "../hooks/useCursorPager";
import { accountMoney } from "./account-money";
import { money } from "./amount";
import { readBudgetRefunds, readCheckout, type BudgetRefund, type Checkout } from "./checkout-records";
import { historyDate } from "./history-dates";
import { RefundDialog, type RefundOrder } from "./RefundDialog";

const CHECKOUT_STATES: Record<string, string> = {
  created: "Awaiting payment confirmation",
  paid: "Paid",
  disputed: "Disputed",
  refunded: "Refunded",
};

const REFUND_STATES: Record<string, string> = {
  succeeded: "Refunded",
  failed: "Returned to campaign budget",
  review: "Under review",
};

const providerName = (provider: unknown) => (provider === "whop" ? "Whop" : "Stripe");
const short = (id: string | undefined) => (id ?? "").slice(0, 8);
const amountText = (micros: number | undefined) => (micros === undefined ? "—" : money(micros));

export function CheckoutHistory({ workspace }: { workspace: Workspace }) {
  const { me, reload, reportError, campaigns, addBudget } = workspace;
  const pager = useCursorPager({ action: "funding_page", read: readCheckout, owner: me?.user_id ?? null, refreshKey: reload, reportError });
  const refundsAvailable = accountMoney(me).refundsAvailable;
  const [refunding, setRefunding] = useState<RefundOrder | null>(null);
  const byId = new Map(campaigns.map((campaign) => [String(campaign.id), campaign]));
  const headlineOf = (campaignId: string | undefined) => {
    const headline = campaignId === undefined ? undefined : byId.get(campaignId)?.headline;
    return typeof headline === "string" ? headline : `Campaign ${short(campaignId)}`;
  };

  const action = (checkout: Checkout) => {
    const { id, request_key, amount_micros } = checkout;
    if (checkout.state === "paid" && refundsAvailable) {
      if (id === undefined) return "—";
      return (
        <Button size="sm" onClick={() => setRefunding({ id, provider: checkout.provider ?? "stripe" })}>
          Refund unused budget
        </Button>
      );
    }
    // Without its request key or amount the checkout cannot be resumed.
    if (checkout.state !== "created" || request_key === undefined || amount_micros === undefined) return "—";
    const campaign: CampaignRecord | undefined = checkout.campaign_id === undefined ? undefined : byId.get(checkout.campaign_id);
    if (!campaign) return "Restore the campaign to continue.";
    if (campaign.state === "stopped") return "This campaign has stopped.";
    const resume = {
      request_key,
      amount_micros,
      provider: checkout.provider === "whop" ? ("whop" as const) : ("stripe" as const),
    };
    return (
      <Button size="sm" onClick={() => addBudget({ campaign, checkout: true, resume })}>
        Continue checkout
      </Button>
    );
  };

  return (
    <Panel aria-label="Checkout history" className="checkout-history">
      <Heading level={2}>Checkout history</Heading>
      <Text>Only confirmed payments add campaign budget. Refresh campaigns after returning from checkout.</Text>
      {pager.error !== "" && (
        <Notice tone="error" action={<Button variant="plain" onClick={pager.retry}>Retry checkout history</Button>}>
          {pager.error}
        </Notice>
      )}
      {pager.loading && <Text role="status">Loading checkout history…</Text>}
      {!pager.loading && pager.error === "" && pager.items.length === 0 && (
        <Text>No checkouts yet. Direct test-budget credits appear in your campaign balance.</Text>
      )}
      {pager.items.length > 0 && (
        <DataTable columns={["Campaign / date", "Amount", "Status", "Action"]}>
          {pager.items.map((checkout, index) => (
            <tr key={checkout.id ?? `row-${index}`}>
              <td>
                <span>{headlineOf(checkout.campaign_id)}</span>
                <small>{`${historyDate(checkout.created_at)} · ${short(checkout.id)}`}</small>
              </td>
              <td>
                <span>{amountText(checkout.amount_micros)}</span>
                <small>{`${checkout.environment === "test" ? "Test payment" : "Live payment"} · ${providerName(checkout.provider)}`}</small>
              </td>
              <td>{Object.hasOwn(CHECKOUT_STATES, checkout.state) ? CHECKOUT_STATES[checkout.state] : checkout.state}</td>
              <td>{action(checkout)}</td>
            </tr>
          ))}
        </DataTable>
      )}
      {pager.cursor !== null && pager.error === "" && (
        <Button disabled={pager.loading} onClick={pager.more}>
          Load older checkouts
        </Button>
      )}
      {refundsAvailable && <BudgetRefunds workspace={workspace} />}
      {refunding && <RefundDialog workspace={workspace} order={refunding} close={() => setRefunding(null)} />}
    </Panel>
  );
}

function BudgetRefunds({ workspace }: { workspace: Workspace }) {
  const { me, reload, reportError } = workspace;
  const [refunds, setRefunds] = useState<BudgetRefund[]>([]);
  const owner = me?.user_id ?? null;
  useEffect(() => {
    if (owner === null) return;
    let current = true;
    api("refunds").then(
      (reply) => {
        if (current) setRefunds(readBudgetRefunds(reply));
      },
      (failure) => {
        if (current) reportError(failure);
      },
    );
    return () => {
      current = false;
    };
  }, [owner, reload, reportError]);
  if (refunds.length === 0) return null;
  return (
    <>
      <Heading level={3}>Budget refunds</Heading>
      <DataTable columns={["Requested", "Amount", "Provider", "Status"]}>
        {refunds.map((refund, index) => (
          <tr key={refund.id ?? `row-${index}`}>
            <td>{historyDate(refund.created_at)}</td>
            <td>{amountText(refund.amount_micros)}</td>
            <td>{providerName(refund.provider)}</td>
            <td>{Object.hasOwn(REFUND_STATES, refund.state) ? REFUND_STATES[refund.state] : "Refund pending"}</td>
          </tr>
        ))}
      </DataTable>
    </>
  );
}
