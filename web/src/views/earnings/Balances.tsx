// The balance cards and, until the first payout, the progress toward the withdrawal minimum.
import type { Workspace } from "../../workspace/workspace";
import { Heading, Panel, Stat, Text } from "../../design";
import type { AccountMoney } from "../../money/account-money";
import { money } from "../../money/amount";
import { payoutProgress, pendingDays } from "./earnings-labels";

export function Balances({ workspace, account }: { workspace: Workspace; account: AccountMoney }) {
  const signedIn = workspace.me !== null;
  const shown = (micros: number, decimals?: number) => (signedIn ? money(micros, decimals) : "—");
  return (
    <>
      <div className="earnings-stats">
        <Stat label="Available" value={shown(account.available)} note="Ready for withdrawal" />
        <Stat label="Pending" value={shown(account.pending, 4)} note="Released after the holding period" />
        <Stat label="In withdrawal" value={shown(account.inWithdrawal)} note="Reserved for your payout requests" />
        <Stat
          label="Paid out"
          value={shown(account.paid)}
          note={account.live ? "Confirmed by the payment provider" : "Test balance only"}
        />
      </div>
      {signedIn && account.paid === 0 && <FirstPayout account={account} />}
    </>
  );
}

function FirstPayout({ account }: { account: AccountMoney }) {
  const progress = payoutProgress(account.available, account.minimum);
  return (
    <Panel className="first-payout" aria-label="Your first payout">
      <Heading level={3}>Your first payout</Heading>
      <Text>
        {`${money(account.available)} released toward the ${money(account.minimum)} minimum. ${money(progress.left)} to go.`}
      </Text>
      <progress
        className="payout-progress"
        aria-label="Released earnings toward your first payout"
        value={progress.value}
        max={progress.max}
      />
      <Text>
        {`Pending earnings become eligible after ${pendingDays(account.pendingSeconds)} days. Exact release dates appear in your display history. Stripe verification, recipient review and bank processing also apply.`}
      </Text>
    </Panel>
  );
}
