// The advertiser's outcome report: reach, saves and contact requests for the report's period.
import { DataTable, Notice, Panel, PanelTitle, Stat, Text } from "../../design";
import { countText, moneyText } from "./formats";
import type { OutcomesState } from "./useOutcomes";

const KIND_LABELS: Record<string, string> = { paid: "Paid", promo: "Launch credit", bonus: "Free rotation", partner: "Partnership" };

export function OutcomeReport({ state }: { state: OutcomesState }) {
  const { outcomes, loading, error } = state;
  if (loading) return <Text role="status">Loading campaign outcomes…</Text>;
  if (error !== "") return <Notice tone="error">{error}</Notice>;
  if (outcomes === null) return null;
  const { summary } = outcomes;
  const cost = summary.cost_per_paid_contact_micros;
  return (
    <Panel aria-label="People and interest in your offer.">
      <PanelTitle title="People and interest in your offer." />
      <div className="stats report-outcome-stats">
        <Stat label="Unique reach" value={countText(summary.unique_reach)} note="Accounts with an accepted display" />
        <Stat label="Saved offers" value={countText(summary.saved_offers)} note="Currently saved; saved in this period" />
        <Stat label="Contact requests" value={countText(summary.contact_requests)} note="Created in this period; blocked requests excluded" />
        <Stat label="Paid delivery spend" value={moneyText(summary.cash_spend_micros)} note="Cash budget used; excludes launch credit" />
        <Stat
          label="Cost per paid contact"
          value={cost === null ? "—" : moneyText(cost)}
          note={`${countText(summary.paid_contact_requests)} requests created this period from paid displays`}
        />
      </div>
      <DataTable columns={["Delivery", "Displays", "Unique reach", "Saved offers", "Contact requests", "Cash spent", "Launch credit used"]}>
        {outcomes.delivery.map((row, index) => (
          <tr key={`${row.delivery_kind}-${index}`}>
            <th scope="row">{KIND_LABELS[row.delivery_kind] ?? row.delivery_kind}</th>
            <td>{countText(row.completed)}</td>
            <td>{countText(row.unique_reach)}</td>
            <td>{countText(row.saved_offers)}</td>
            <td>{countText(row.contact_requests)}</td>
            <td>{moneyText(row.cash_spend_micros)}</td>
            <td>{moneyText(row.promo_used_micros)}</td>
          </tr>
        ))}
      </DataTable>
      <Text>
        Reach counts accounts, across their devices, with completed displays in the selected UTC period. A person can appear in
        several delivery rows, so row reach does not add up to total reach.
      </Text>
      <Text>
        Saves and requests are attributed to the display that opened the offer, which may be from an earlier period. Removed saves and
        erased or blocked requests are excluded. Cost per paid contact divides this period’s paid spend by requests created in this
        period from paid displays; it does not measure purchases or a conversion cohort.
      </Text>
    </Panel>
  );
}
