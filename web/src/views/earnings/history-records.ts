// The items of the display and withdrawal histories, read field by field: a field of another type
// than the one shown counts as absent.
import { isRecord, microsValue, textField } from "../../client/records";

export interface Display {
  /** The placement id, which opens the offer and reports the ad. */
  id?: string;
  created_at?: string;
  state: string;
  headline: string;
  /** The display's own kind, else the creative's, else "paid". */
  delivery_kind: string;
  earning_micros?: number;
  released_at?: string;
  available_after?: string;
}

export interface Withdrawal {
  id?: string;
  created_at?: string;
  amount_micros?: number;
  state: string;
  provider?: string;
  failure_reason?: string;
}

export function readDisplay(item: Record<string, unknown>): Display {
  const creative = isRecord(item.creative) ? item.creative : {};
  return {
    id: textField(item.id),
    created_at: textField(item.created_at),
    state: textField(item.state) ?? "",
    headline: textField(creative.headline) ?? "",
    delivery_kind: textField(item.delivery_kind) ?? textField(creative.delivery_kind) ?? "paid",
    earning_micros: microsValue(item.earning_micros),
    released_at: textField(item.released_at),
    available_after: textField(item.available_after),
  };
}

export function readWithdrawal(item: Record<string, unknown>): Withdrawal {
  return {
    id: textField(item.id),
    created_at: textField(item.created_at),
    amount_micros: microsValue(item.amount_micros),
    state: textField(item.state) ?? "",
    provider: textField(item.provider),
    failure_reason: textField(item.failure_reason),
  };
}
