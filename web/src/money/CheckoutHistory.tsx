// "Checkout history" below the campaign list: every checkout with its state, "Continue checkout"
// for one still awaiting payment, "Refund unused budget" for a paid one; and the budget refunds.
import { useEffect, useState } from "react";
import type { Workspace } from "../workspace/workspace";
import { api } from "../client/api";
import type { CampaignRecord } from "../client/campaigns";
import { isRecord } from "../client/records";
import { Button, DataTable, Heading, Notice, Panel, Text } from "../design";
import { useCursorPager } from "../hooks/useCursorPager";
import { accountMoney } from "./account-money";
import { money } from "./amount";
import { historyDate } from "./history-dates";
import { RefundDialog, type RefundOrder } from "./RefundDialog";

interface Checkout {
  id: string;
  campaign_id: string;
  created_at: string;
  amount_micros: number;
  environment: string;
  provider?: string;
  state: string;
  request_key: string;
}

interface BudgetRefund {
  id: string;
  created_at: string;
  amount_micros: number;
  provider?: string;
  state: string;
}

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
const short = (id: unknown) => String(id ?? "").slice(0, 8);

export function CheckoutHistory({ workspace }: { workspace: Workspace }) {
  const { me, reload, reportError, campaigns, addBudget } = workspace;
  const pager = useCursorPager<Checkout>({ action: "funding_page", owner: me?.user_id ?? null, refreshKey: reload, reportError });
  const refundsAvailable = accountMoney(me).refundsAvailable;
  const [refunding, setRefunding] = useState<RefundOrder | null>(null);
  const byId = new Map(campaigns.map((campaign) => [String(campaign.id), campaign]));

  const action = (checkout: Checkout) => {
    if (checkout.state === "paid" && refundsAvailable) {
      return (
        <Button size="sm" onClick={() => setRefunding({ id: checkout.id, provider: checkout.provider ?? "stripe" })}>
          Refund unused budget
        </Button>
      );
    }
    if (checkout.state !== "created") return "—";
    const campaign: CampaignRecord | undefined = byId.get(checkout.campaign_id);
    if (!campaign) return "Restore the campaign to continue.";
    if (campaign.state === "stopped") return "This campaign has stopped.";
    const resume = {
      request_key: checkout.request_key,
      amount_micros: checkout.amount_micros,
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
          {pager.items.map((checkout) => (
            <tr key={checkout.id}>
              <td>
                <span>{String(byId.get(checkout.campaign_id)?.headline ?? `Campaign ${short(checkout.campaign_id)}`)}</span>
                <small>{`${historyDate(checkout.created_at)} · ${short(checkout.id)}`}</small>
              </td>
              <td>
                <span>{money(checkout.amount_micros)}</span>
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
        if (current) setRefunds(Array.isArray(reply) ? reply.filter(isRecord).map((item) => item as unknown as BudgetRefund) : []);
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
        {refunds.map((refund) => (
          <tr key={refund.id}>
            <td>{historyDate(refund.created_at)}</td>
            <td>{money(refund.amount_micros)}</td>
            <td>{providerName(refund.provider)}</td>
            <td>{Object.hasOwn(REFUND_STATES, refund.state) ? REFUND_STATES[refund.state] : "Refund pending"}</td>
          </tr>
        ))}
      </DataTable>
    </>
  );
}
