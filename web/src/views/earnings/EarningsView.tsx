// The Earnings tab: what displays earned, payout set-up, the withdrawal request and the histories.
import type { Workspace } from "../../workspace/workspace";
import { Button, Heading, Panel, Text } from "../../design";
import { accountMoney } from "../../money/account-money";
import { Balances } from "./Balances";
import { DisplayHistory } from "./DisplayHistory";
import { PayoutChoices } from "./PayoutChoices";
import { WithdrawalForm, WithdrawalPreview } from "./WithdrawalForm";
import { WithdrawalHistory } from "./WithdrawalHistory";
import "./earnings.css";

export function EarningsView({ workspace }: { workspace: Workspace }) {
  const { me, setTab, paymentScope } = workspace;
  const account = accountMoney(me);
  return (
    <>
      <Panel aria-label="Earnings vary with paid demand">
        <Heading level={2}>Earnings vary with paid demand</Heading>
        <Text>
          Keeping ads enabled does not guarantee income or a fixed rate per hour. Funded paid displays earn the amount recorded
          in your history. Promo-credit ads, free repeats and unpaid partnership ads may keep rotating without adding earnings.
          Your pending and available balances contain recorded earnings, not forecasts.
        </Text>
      </Panel>
      <Balances workspace={workspace} account={account} />
      <PayoutChoices workspace={workspace} account={account} />
      {me !== null && account.reviewRequired && !account.reviewApproved && (
        <Panel aria-label="Payout review required">
          <Heading level={2}>Payout review required</Heading>
          <Text>Support must review your recipient account before your first withdrawal. Your earnings remain in your account.</Text>
          <Button onClick={() => setTab("Support")}>Contact support about payouts</Button>
        </Panel>
      )}
      {me !== null && paymentScope !== "" ? (
        <WithdrawalForm key={paymentScope} workspace={workspace} account={account} />
      ) : (
        <WithdrawalPreview />
      )}
      {me !== null && (
        <>
          <DisplayHistory workspace={workspace} />
          <WithdrawalHistory workspace={workspace} />
        </>
      )}
    </>
  );
}
