// The items of the checkout history and of the budget refunds, read field by field: a field of
// another type than the one shown counts as absent.
import { isRecord, microsValue, textField } from "../client/records";

export interface Checkout {
  id?: string;
  campaign_id?: string;
  created_at?: string;
  amount_micros?: number;
  environment?: string;
  provider?: string;
  state: string;
  request_key?: string;
}

export interface BudgetRefund {
  id?: string;
  created_at?: string;
  amount_micros?: number;
  provider?: string;
  state: string;
}

export function readCheckout(item: Record<string, unknown>): Checkout {
  return {
    id: textField(item.id),
    campaign_id: textField(item.campaign_id),
    created_at: textField(item.created_at),
    amount_micros: microsValue(item.amount_micros),
    environment: textField(item.environment),
    provider: textField(item.provider),
    state: textField(item.state) ?? "",
    request_key: textField(item.request_key),
  };
}

function readBudgetRefund(item: Record<string, unknown>): BudgetRefund {
  return {
    id: textField(item.id),
    created_at: textField(item.created_at),
    amount_micros: microsValue(item.amount_micros),
    provider: textField(item.provider),
    state: textField(item.state) ?? "",
  };
}

/** The budget refunds of a `refunds` reply; none when it is no list. */
export function readBudgetRefunds(reply: unknown): BudgetRefund[] {
  return Array.isArray(reply) ? reply.filter(isRecord).map(readBudgetRefund) : [];
}
