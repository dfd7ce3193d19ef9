// "Refund unused campaign budget" for one paid checkout: a refund request journalled before it is
// sent, confirmed through its receipt, so it is never requested twice.
import { useEffect, useId, useState } from "react";
import type { Workspace } from "../workspace/workspace";
import { CommandError } from "../bridge/reason-text";
import { api } from "../client/api";
import { isRecord } from "../client/records";
import { Button, Dialog, Field, Heading, Input, Select, Text } from "../design";
import { AMOUNT_PATTERN, amountEntry, money, parseAmount } from "./amount";
import { browserStorage } from "./browser-storage";
import { formFailure } from "./form-failure";
import { readRefund, removeRefund, saveRefund, type RefundEntry } from "./refund-journal";
import { NO_REFUNDABLE_TEXT, REFUND_AMOUNT_TEXT, refusedUnrecorded } from "./refusals";
import { useFormAlert } from "./useFormAlert";

export interface RefundOrder {
  id: string;
  provider: string;
}

interface Payment {
  payment_id: string;
  amount_micros: number;
  provider: string;
}

function readPayments(reply: unknown): Payment[] {
  if (!Array.isArray(reply)) throw new CommandError("The refundable payments could not be read. Retry in a moment.");
  return reply.filter(
    (item): item is Payment => isRecord(item) && typeof item.payment_id === "string" && Number.isSafeInteger(item.amount_micros),
  );
}

export function RefundDialog({ workspace, order, close }: { workspace: Workspace; order: RefundOrder; close: () => void }) {
  const { paymentScope, reportError, paymentChanged } = workspace;
  const titleId = useId();
  const [pending, setPending] = useState<RefundEntry | null>(null);
  const [payments, setPayments] = useState<Payment[]>([]);
  const [chosen, setChosen] = useState(0);
  const [amountText, setAmountText] = useState("");
  const [alert, setAlert] = useFormAlert(workspace.agreements);
  const [ready, setReady] = useState(false);
  const [working, setWorking] = useState(false);
  // Raised when a refused request is given up, or another tab changed the saved one, so that the
  // saved request and the refundable payments are read afresh.
  const [reread, setReread] = useState(0);
  const whop = order.provider === "whop";

  useEffect(() => {
    let current = true;
    (async () => {
      try {
        const saved = readRefund(browserStorage, paymentScope, order.id);
        if (saved) {
          setPending(saved);
          setAmountText(amountEntry(saved.amount_micros));
        } else {
          const options = readPayments(await api("refund_options", { order_id: order.id }));
          if (!current) return;
          setPayments(options);
          setChosen(0);
          if (options[0]) setAmountText(amountEntry(options[0].amount_micros));
        }
        if (current) setReady(true);
      } catch (failure) {
        if (current) formFailure(failure, reportError, setAlert);
      }
    })();
    return () => {
      current = false;
    };
  }, [paymentScope, order.id, reportError, reread]);

  const payment = payments[chosen];
  const submit = async () => {
    if (working) return;
    setWorking(true);
    setAlert("");
    try {
      // Another tab may have saved, confirmed or replaced a request for this order since the
      // dialog read the journal: it reads what is saved now and sends nothing.
      const saved = readRefund(browserStorage, paymentScope, order.id);
      if ((saved?.idempotency_key ?? null) !== (pending?.idempotency_key ?? null)) {
        setPending(null);
        setReread((count) => count + 1);
        return;
      }
      let entry = pending;
      if (!entry) {
        const parsed = parseAmount(amountText);
        const amount = parsed.micros;
        if (!payment || amount === undefined || amount > payment.amount_micros || (payment.provider === "whop" && amount !== payment.amount_micros)) {
          throw new CommandError(REFUND_AMOUNT_TEXT);
        }
        entry = { idempotency_key: crypto.randomUUID(), order_id: order.id, payment_id: payment.payment_id, amount_micros: amount };
        saveRefund(browserStorage, paymentScope, entry);
        setPending(entry);
      }
      const status = () => api("refund_status", { id: entry.idempotency_key });
      const receipt = await status();
      if (receipt !== null) {
        if (!isRecord(receipt) || receipt.order_id !== entry.order_id || receipt.amount_micros !== entry.amount_micros) {
          throw new CommandError("Refund receipt does not match the saved request.");
        }
      } else {
        try {
          await api("refund_request", { ...entry });
        } catch (failure) {
          if (await refusedUnrecorded("refund_request", failure, status)) {
            removeRefund(browserStorage, paymentScope, entry);
            setPending(null);
            setReread((count) => count + 1);
          }
          throw failure;
        }
      }
      removeRefund(browserStorage, paymentScope, entry);
      close();
      paymentChanged("Refund requested. Track its progress in Budget refunds.");
    } catch (failure) {
      formFailure(failure, reportError, setAlert);
    } finally {
      setWorking(false);
    }
  };

  const fixedAmount = !ready || pending !== null || whop;
  return (
    <Dialog className="modal refund-dialog" labelledBy={titleId} close={() => !working && close()}>
      <Heading level={2} id={titleId}>
        Refund unused campaign budget
      </Heading>
      <Text>
        The campaign pauses when you request a refund. Money returns to the original payment method after provider confirmation.
        Displays already reserved or completed cannot be refunded here.
      </Text>
      {whop && (
        <Text>Whop supports a full refund of an unused payment here, including the original currency conversion and applicable tax.</Text>
      )}
      {pending && <Text>{`Confirm the previous refund request for ${money(pending.amount_micros)}.`}</Text>}
      {alert !== "" && <Text role="alert">{alert}</Text>}
      {payments.length > 1 && !pending && (
        <Field label="Payment to refund">
          <Select
            value={String(chosen)}
            disabled={working}
            onChange={(event) => {
              const index = Number(event.currentTarget.value);
              setChosen(index);
              setAmountText(amountEntry(payments[index].amount_micros));
            }}
          >
            {payments.map((option, index) => (
              <option key={option.payment_id} value={index}>
                {`Payment ${index + 1} · ${money(option.amount_micros)}`}
              </option>
            ))}
          </Select>
        </Field>
      )}
      <Field label="Refund amount in EUR">
        <Input
          type="text"
          inputMode="decimal"
          pattern={AMOUNT_PATTERN}
          value={amountText}
          disabled={fixedAmount}
          onChange={(event) => setAmountText(event.currentTarget.value)}
        />
      </Field>
      {ready && !pending && payments.length === 0 && (
        <Text>{NO_REFUNDABLE_TEXT}</Text>
      )}
      <div className="modal-actions">
        <Button disabled={working} onClick={close}>
          Close refund
        </Button>
        <Button variant="primary" disabled={working || !ready || (!pending && payments.length === 0)} onClick={() => void submit()}>
          {pending ? "Confirm previous refund" : "Request refund"}
        </Button>
      </div>
    </Dialog>
  );
}
