// The network between each tab and the in-process stand-in: a submit arms the outcome of the
// money request it sends, and every money request, its reply and every receipt read is written
// down for the properties to read.
import { standInFetch } from "../../testing/stand-in";
import type { Outcome, TabIndex } from "./steps";

export const MONEY_ACTIONS = ["withdraw", "checkout", "fund_test", "refund_request"] as const;
export type MoneyAction = (typeof MONEY_ACTIONS)[number];

/** A refusal on the page's list for each action, and an error text on none. */
const LISTED: Record<MoneyAction, string> = {
  withdraw: "payout_processing_disabled",
  checkout: "funding_order_limit",
  fund_test: "funding_order_limit",
  refund_request: "No refundable payment is available. Pending displays and earlier refund requests are excluded.",
};
const UNLISTED: Record<MoneyAction, readonly string[]> = {
  withdraw: ["withdrawal_window_closed"],
  checkout: ["campaign_changed"],
  fund_test: ["campaign_changed"],
  // A service that did refuse the refund of a stopped or archived campaign would answer these.
  refund_request: ["campaign_archived", "campaign_stopped"],
};

/** What became of one money request: answered, refused with a code, or lost on the way. */
export type Reply = { status: number; error?: string } | { lost: "before" | "after" };

export interface Sent {
  tab: TabIndex;
  action: MoneyAction;
  key: string;
  amount: number;
  /** The journal scope beyond the account: the campaign of a budget, the order of a refund. */
  target: string;
  /** The step during which it was sent, and the one during which its reply came. */
  step: number;
  answeredAt?: number;
  reply?: Reply;
  /** Armed as "late": the request waited for the person's next step. */
  late: boolean;
}

export interface ReceiptRead {
  tab: TabIndex;
  kind: string;
  key: string;
  found: boolean;
  step: number;
}

interface Armed {
  outcome: Outcome;
  variant: number;
}

export class Network {
  readonly sent: Sent[] = [];
  readonly receipts: ReceiptRead[] = [];
  step = 0;
  /** Requests of the tabs not answered yet. */
  inFlight = 0;
  #armed = new Map<TabIndex, Armed>();
  #late: Array<() => void> = [];

  /** The outcome of the next money request of the tab, until the step ends. */
  arm(tab: TabIndex, outcome: Outcome, variant: number): void {
    this.#armed.set(tab, { outcome, variant });
  }

  disarm(): void {
    this.#armed.clear();
  }

  get holding(): number {
    return this.#late.length;
  }

  /** Lets the requests armed "late" reach the service. */
  releaseLate(): void {
    for (const release of this.#late.splice(0)) release();
  }

  fetchOf(tab: TabIndex): typeof fetch {
    return async (input, init) => {
      this.inFlight += 1;
      try {
        return await this.#carry(tab, input, init);
      } finally {
        this.inFlight -= 1;
      }
    };
  }

  async #carry(tab: TabIndex, input: RequestInfo | URL, init: RequestInit | undefined): Promise<Response> {
    {
      const url = new URL(input instanceof Request ? input.url : String(input));
      if (url.pathname !== "/functions/v1/api") return standInFetch(input, init);
      const { action, payload } = JSON.parse(String(init?.body ?? "{}")) as { action: string; payload: Record<string, unknown> };
      if (action === "financial_request_status" || action === "refund_status") {
        const reply = await standInFetch(input, init);
        const body: unknown = await reply.clone().json().catch(() => undefined);
        if (reply.ok) {
          const key = String(action === "refund_status" ? payload.id : payload.idempotency_key);
          this.receipts.push({ tab, kind: String(payload.kind ?? "refund_request"), key, found: body !== null, step: this.step });
        }
        return reply;
      }
      if (!(MONEY_ACTIONS as readonly string[]).includes(action)) return standInFetch(input, init);
      const money = action as MoneyAction;
      const armed = this.#armed.get(tab);
      this.#armed.delete(tab);
      const sent: Sent = {
        tab,
        action: money,
        key: String(payload.idempotency_key),
        amount: Number(payload.amount_micros),
        target: String(payload.campaign_id ?? payload.order_id ?? ""),
        step: this.step,
        late: armed?.outcome === "late",
      };
      this.sent.push(sent);
      const refuse = (error: string) => {
        sent.reply = { status: 409, error };
        sent.answeredAt = this.step;
        return Promise.resolve(Response.json({ error }, { status: 409 }));
      };
      switch (armed?.outcome) {
        case "listed":
          return refuse(LISTED[money]);
        case "unlisted":
          return refuse(UNLISTED[money][armed.variant % UNLISTED[money].length]);
        case "lostBefore":
          sent.reply = { lost: "before" };
          sent.answeredAt = this.step;
          throw new TypeError("fetch failed");
        case "lostAfter": {
          await (await standInFetch(input, init)).arrayBuffer();
          sent.reply = { lost: "after" };
          sent.answeredAt = this.step;
          throw new TypeError("fetch failed");
        }
        case "session":
          sent.reply = { status: 401, error: "invalid_session" };
          sent.answeredAt = this.step;
          return Response.json({ error: "invalid_session" }, { status: 401 });
        case "late":
          await new Promise<void>((resolve) => this.#late.push(resolve));
          break;
        default:
      }
      const reply = await standInFetch(input, init);
      const body = (await reply.clone().json().catch(() => ({}))) as { error?: unknown };
      sent.reply = { status: reply.status, ...(typeof body?.error === "string" ? { error: body.error } : {}) };
      sent.answeredAt = this.step;
      return reply;
    }
  }
}
