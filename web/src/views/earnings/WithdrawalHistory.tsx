// "Withdrawal history": every withdrawal request with its amount and status.
import type { Workspace } from "../../workspace/workspace";
import { Button, DataTable, Heading, Notice, Panel, Text } from "../../design";
import { useCursorPager } from "../../hooks/useCursorPager";
import { money } from "../../money/amount";
import { historyDate } from "../../money/history-dates";
import { withdrawalStatusLabel } from "./earnings-labels";
import { readWithdrawal } from "./history-records";

export function WithdrawalHistory({ workspace }: { workspace: Workspace }) {
  const { me, reload, reportError } = workspace;
  const pager = useCursorPager({ action: "withdrawals_page", read: readWithdrawal, owner: me?.user_id ?? null, refreshKey: reload, reportError });
  return (
    <Panel aria-label="Withdrawal history" className="withdrawal-history">
      <Heading level={2}>Withdrawal history</Heading>
      {pager.error !== "" && (
        <Notice tone="error" action={<Button variant="plain" onClick={pager.retry}>Retry withdrawal history</Button>}>
          {pager.error}
        </Notice>
      )}
      {pager.loading && <Text role="status">Loading withdrawals…</Text>}
      {!pager.loading && pager.error === "" && pager.items.length === 0 && <Text>No withdrawal requests yet.</Text>}
      {pager.items.length > 0 && (
        <DataTable columns={["Date", "Amount", "Status"]}>
          {pager.items.map((withdrawal, index) => (
            <tr key={withdrawal.id ?? `row-${index}`}>
              <td>
                <span>{historyDate(withdrawal.created_at)}</span>
                {withdrawal.id !== undefined && <small>{`Request ${withdrawal.id.slice(0, 8)}`}</small>}
              </td>
              <td>{withdrawal.amount_micros === undefined ? "—" : money(withdrawal.amount_micros)}</td>
              <td>{withdrawalStatusLabel(withdrawal)}</td>
            </tr>
          ))}
        </DataTable>
      )}
      {pager.cursor !== null && pager.error === "" && (
        <Button disabled={pager.loading} onClick={pager.more}>
          Load older withdrawals
        </Button>
      )}
    </Panel>
  );
}
