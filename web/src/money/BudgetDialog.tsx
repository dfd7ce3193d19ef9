// The budget dialog: a checkout on a payment provider's page, or a test credit, for one
// campaign; a request saved on this device is continued, never made twice.
import { useId, useState } from "react";
import type { BudgetRequest, Workspace } from "../workspace/workspace";
import { api } from "../client/api";
import { Button, Dialog, Field, Heading, Input, Select, Text } from "../design";
import { AMOUNT_PATTERN, amountEntry, money, parseAmount } from "./amount";
import { accountMoney } from "./account-money";
import { budgetBlock, startingProvider } from "./budget-rules";
import { formFailure } from "./form-failure";
import type { Provider } from "./payment-journal";
import { submitOrRecover } from "./submit-or-recover";
import { usePaymentJournal } from "./usePaymentJournal";
import { useFormAlert } from "./useFormAlert";

export function BudgetDialog({ workspace }: { workspace: Workspace }) {
  const { budget, me, paymentScope } = workspace;
  if (budget === null || me === null) return null;
  // Another account, campaign or kind of payment is a new form: nothing typed or chosen carries over.
  const key = JSON.stringify([paymentScope, String(budget.campaign.id ?? ""), budget.checkout]);
  return <BudgetForm key={key} workspace={workspace} request={budget} />;
}

function BudgetForm({ workspace, request }: { workspace: Workspace; request: BudgetRequest }) {
  const { me, busy, work, setBudget, budgetTrigger, paymentScope, paymentChanged, setExternal, reportError } = workspace;
  const { campaign, checkout, resume } = request;
  const campaignId = String(campaign.id ?? "");
  const journal = usePaymentJournal(paymentScope, checkout ? "checkout" : "fund_test", campaignId);
  const account = accountMoney(me);
  const choices = { stripe: account.stripe.checkout, whop: account.whop.checkout };
  const [chosenProvider, setProvider] = useState<Provider>(() => startingProvider(choices, resume));
  const [amountText, setAmountText] = useState(() => (resume ? amountEntry(resume.amount_micros) : "5"));
  const [alert, setAlert] = useFormAlert(workspace.agreements);
  const titleId = useId();
  const { pending } = journal;
  const provider = pending || resume ? startingProvider(choices, resume, pending) : chosenProvider;
  const shownAmount = pending ? amountEntry(pending.payload.amount_micros) : amountText;
  const fixed = pending !== null || resume !== undefined;
  const block = budgetBlock(amountText, pending, resume);
  const close = () => {
    if (!busy) setBudget(null);
  };

  const submit = () =>
    work(async () => {
      setAlert("");
      try {
        if (block !== "") throw new Error(block);
        if (journal.error !== "") throw new Error(journal.error);
        // Another tab may have confirmed, given up or replaced the request shown: the form shows
        // what is saved now and sends nothing.
        if (pending && !journal.holds(pending)) {
          journal.load();
          return;
        }
        const entry =
          pending ??
          journal.begin({
            amount: parseAmount(amountText).micros!,
            requestKey: resume?.request_key,
            provider: checkout ? provider : "stripe",
          });
        journal.load();
        const result = await submitOrRecover(entry, api, journal.finish);
        journal.load();
        setBudget(null);
        if ("url" in result) {
          setExternal(result.url);
          paymentChanged("Checkout is ready. After paying, refresh campaigns to see the confirmed budget.");
        } else if ("expired" in result) {
          paymentChanged("The previous checkout expired. Choose Add budget to start a new checkout.");
        } else {
          paymentChanged(
            checkout
              ? "Payment status confirmed. Campaign balances reflect confirmed receipts."
              : "Test budget confirmed. Your campaign is ready to start.",
          );
        }
      } catch (failure) {
        journal.load();
        formFailure(failure, reportError, setAlert);
      }
    });

  const primary = fixed ? "Continue previous request" : checkout ? (provider === "whop" ? "Continue to Whop" : "Continue to Stripe") : "Add test budget";
  return (
    <Dialog className="modal budget-dialog" labelledBy={titleId} close={close} returnFocus={budgetTrigger.current}>
      {checkout && !account.deliveryAvailable && (
        <Text>
          Desktop delivery is not open yet. Funding adds prepaid campaign budget; it does not promise immediate ad delivery.
          Eligible unused budget can be refunded from Campaigns.
        </Text>
      )}
      <Heading level={2} id={titleId}>
        {checkout ? "Add campaign budget" : "Add test budget"}
      </Heading>
      <Text className="budget-headline">{String(campaign.headline ?? "")}</Text>
      <Text>
        {me?.environment === "test"
          ? "Test mode: no real money is charged."
          : "Your campaign is credited after the payment provider confirms your payment."}
      </Text>
      {checkout && (
        <Field label="Pay with">
          <Select value={provider} disabled={busy || fixed} onChange={(event) => setProvider(event.currentTarget.value as Provider)}>
            <option value="stripe" disabled={!choices.stripe}>
              Stripe
            </option>
            <option value="whop" disabled={!choices.whop}>
              {account.whop.enabled ? "Whop" : "Whop · Coming soon"}
            </option>
          </Select>
        </Field>
      )}
      {alert !== "" && <Text role="alert">{alert}</Text>}
      {journal.error !== "" && <Text role="alert">{journal.error}</Text>}
      {pending && (
        <Text>{`Continue the previous ${money(pending.payload.amount_micros)} request. Its identity is saved on this device.`}</Text>
      )}
      <Field label="Budget amount in EUR" help={block !== "" ? block : "Choose €5–€1,000, with up to two decimal places."}>
        <Input
          autoFocus
          type="text"
          inputMode="decimal"
          pattern={AMOUNT_PATTERN}
          value={shownAmount}
          disabled={fixed}
          onChange={(event) => setAmountText(event.currentTarget.value)}
        />
      </Field>
      <div className="modal-actions">
        {journal.error !== "" && (
          <Button disabled={busy} onClick={journal.load}>
            Retry payment recovery
          </Button>
        )}
        <Button disabled={busy} onClick={close}>
          Close budget
        </Button>
        <Button variant="primary" disabled={busy || block !== "" || !journal.ready} onClick={() => void submit()}>
          {primary}
        </Button>
      </div>
    </Dialog>
  );
}
