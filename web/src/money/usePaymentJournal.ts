// The payment journal of one form: its pending request, the failure that blocks new requests,
// and whether it was read; read again when the scope, kind or campaign change.
import { useCallback, useEffect, useState } from "react";
import { errorText } from "../messages/error-text";
import { browserStorage } from "./browser-storage";
import {
  beginPayment,
  finishPayment,
  readPayment,
  type JournalStorage,
  type PaymentEntry,
  type PaymentKind,
  type Provider,
} from "./payment-journal";

interface JournalState {
  pending: PaymentEntry | null;
  error: string;
  ready: boolean;
}

export interface BeginInput {
  amount: number;
  requestKey?: string;
  provider: Provider;
}

export function usePaymentJournal(scope: string, kind: PaymentKind, campaign?: string, storage: JournalStorage = browserStorage) {
  const [state, setState] = useState<JournalState>({ pending: null, error: "", ready: false });

  const load = useCallback(() => {
    try {
      setState({ pending: readPayment(storage, scope, kind, campaign), error: "", ready: true });
    } catch (failure) {
      setState({ pending: null, error: errorText(failure), ready: false });
    }
  }, [storage, scope, kind, campaign]);

  useEffect(load, [load]);

  const begin = useCallback(
    (input: BeginInput) => beginPayment(storage, { scope, kind, campaign, ...input }),
    [storage, scope, kind, campaign],
  );
  const finish = useCallback((entry: PaymentEntry) => finishPayment(storage, scope, entry), [storage, scope]);
  /** Whether the entry is still the one stored: another tab may have finished or replaced it since it was read. */
  const holds = useCallback(
    (entry: PaymentEntry) => {
      try {
        return readPayment(storage, scope, kind, campaign)?.payload.idempotency_key === entry.payload.idempotency_key;
      } catch {
        return false;
      }
    },
    [storage, scope, kind, campaign],
  );

  return { ...state, load, begin, finish, holds };
}
