// "Request a withdrawal": one journalled request at a time, confirmed through its receipt, so a
// request survives restarts and is never sent twice. Signed out, a disabled preview.
import { useId, useState } from "react";
import type { Workspace } from "../../workspace/workspace";
import { toCommandError } from "../../bridge/reason-text";
import { api } from "../../client/api";
import { Button, Field, Form, Heading, Input, Select, Text } from "../../design";
import type { AccountMoney } from "../../money/account-money";
import { AMOUNT_PATTERN, amountEntry, money, parseAmount } from "../../money/amount";
import { formFailure } from "../../money/form-failure";
import { providerOf, type Provider } from "../../money/payment-journal";
import { isListedRefusal } from "../../money/refusals";
import { submitOrRecover } from "../../money/submit-or-recover";
import { useFormAlert } from "../../money/useFormAlert";
import { usePaymentJournal } from "../../money/usePaymentJournal";
import { startingWithdrawalProvider, withdrawalBlock } from "./withdrawal-rules";

export function WithdrawalPreview() {
  return (
    <Form aria-label="Request a withdrawal" onSubmit={(event) => event.preventDefault()}>
      <Heading level={2}>Request a withdrawal</Heading>
      <Text>Sign in to see your available balance and request a payout.</Text>
      <Field label="Amount in EUR" help="Your released earnings will be available here.">
        <Input type="number" placeholder="0.00" disabled />
      </Field>
      <Button variant="primary" disabled>
        Request withdrawal
      </Button>
    </Form>
  );
}

export function WithdrawalForm({ workspace, account }: { workspace: Workspace; account: AccountMoney }) {
  const { busy, work, paymentScope, paymentChanged, reportError, refresh } = workspace;
  const journal = usePaymentJournal(paymentScope, "withdraw");
  const [amountText, setAmountText] = useState("10");
  const [chosen, setProvider] = useState<Provider>(() => startingWithdrawalProvider(account));
  const [alert, setAlert] = useFormAlert(workspace.agreements);
  const titleId = useId();
  const { pending } = journal;
  const provider = pending ? providerOf(pending.payload) : chosen;
  const block = pending ? "" : withdrawalBlock(amountText, account, provider);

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
        const entry = pending ?? journal.begin({ amount: parseAmount(amountText).micros!, provider });
        journal.load();
        const result = await submitOrRecover(entry, api, journal.finish);
        journal.load();
        paymentChanged(
          "receipt" in result
            ? `Previous withdrawal confirmed: ${money(result.receipt.amount_micros)}. Its status is shown below.`
            : "Withdrawal requested. You can follow its status below.",
        );
      } catch (failure) {
        journal.load();
        // A refusal may come from a balance that changed elsewhere: the figures are read again, so
        // that the form judges the next amount by the service's (a failed read keeps the old ones).
        if (isListedRefusal("withdraw", toCommandError(failure).message)) refresh().catch(() => undefined);
        formFailure(failure, reportError, setAlert);
      }
    });

  const help = pending
    ? "Confirmation remains available even if the original request already reduced your balance."
    : block !== ""
      ? block
      : "This amount is available to request.";
  return (
    // The amount's own parse decides (it trims spaces); the browser's pattern check would not.
    <Form
      aria-labelledby={titleId}
      noValidate
      onSubmit={(event) => {
        event.preventDefault();
        void submit();
      }}
    >
      <Heading level={2} id={titleId}>
        Request a withdrawal
      </Heading>
      <Text>{`Minimum ${money(account.minimum)}. Only released earnings are available.`}</Text>
      <Field label="Withdraw with">
        <Select value={provider} disabled={busy || pending !== null} onChange={(event) => setProvider(event.currentTarget.value as Provider)}>
          <option value="stripe">Stripe · bank account</option>
          <option value="whop" disabled={!account.whop.processing}>
            {account.whop.enabled ? "Whop · Whop balance" : "Whop · Coming soon"}
          </option>
        </Select>
      </Field>
      <Text>
        {provider === "whop"
          ? "We transfer the requested EUR amount to your Whop balance. Choose your payout method in Whop; fees and availability depend on your region."
          : "Request available earnings whenever you need them. Bank arrival depends on Stripe and your bank."}
      </Text>
      {alert !== "" && <Text role="alert">{alert}</Text>}
      {journal.error !== "" && <Text role="alert">{journal.error}</Text>}
      {pending && (
        <Text>{`A previous request for ${money(pending.payload.amount_micros)} needs confirmation. We will check and reuse that request, including after an app restart.`}</Text>
      )}
      <Field label="Amount in EUR" note={`Available: ${money(account.available)}. Requests are limited to €1,000 each.`} help={help}>
        <Input
          type="text"
          inputMode="decimal"
          pattern={AMOUNT_PATTERN}
          value={pending ? amountEntry(pending.payload.amount_micros) : amountText}
          disabled={pending !== null}
          onChange={(event) => setAmountText(event.currentTarget.value)}
        />
      </Field>
      <div className="withdrawal-actions">
        {journal.error !== "" && (
          <Button disabled={busy} onClick={journal.load}>
            Retry payment recovery
          </Button>
        )}
        <Button type="submit" variant="primary" disabled={busy || block !== "" || !journal.ready}>
          {pending ? "Confirm previous withdrawal" : "Request withdrawal ↗"}
        </Button>
      </div>
    </Form>
  );
}
