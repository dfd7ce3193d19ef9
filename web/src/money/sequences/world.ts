// The account a sequence runs on, as the stand-in holds it, and what happens to it outside the
// page: another session of the account withdraws or refunds, the campaign is paused, archived or
// stopped, new Terms are enforced, an authenticator is trusted and its step-ups go stale.
import { vi } from "vitest";
import { TAB_BACKEND_URL } from "../../testing/workspace-tab";
import { advanceClock, control, createSession, factorCode, nextCodeStep, STAND_IN_KEY, standInFetch } from "../../testing/stand-in";

/**
 * The page's clock is the service's, which stands still until the world moves it: the page
 * checks the times the service gives (a step-up's freshness) against its own.
 */
export function shareClock(now: number): void {
  vi.setSystemTime(now * 1000);
}

export const START_AVAILABLE = 30_000_000;
export const ORDER_AMOUNT = 10_000_000;

export interface Call {
  (action: string, payload?: Record<string, unknown>): Promise<{ status: number; body: any }>;
}

/** Requests sent as one server session of the account, as another device or tab of it would. */
class OtherSession {
  /** The authenticator the account trusts, once one was set up. */
  factor: string | null = null;

  constructor(private token: string) {}

  async send(path: string, body: unknown): Promise<{ status: number; body: any }> {
    const reply = await standInFetch(`${TAB_BACKEND_URL}${path}`, {
      method: "POST",
      headers: { apikey: STAND_IN_KEY, Authorization: `Bearer ${this.token}`, "Content-Type": "application/json" },
      body: JSON.stringify(body),
    });
    return { status: reply.status, body: await reply.json() };
  }

  /** Verifies a code of the factor, as the person would on that device: the session steps up. */
  async verify(factor: string): Promise<void> {
    const challenge = await this.send(`/auth/v1/factors/${factor}/challenge`, {});
    // A code of a step already used is refused: each verification waits for the next one.
    shareClock(await nextCodeStep());
    const verified = await this.send(`/auth/v1/factors/${factor}/verify`, { challenge_id: challenge.body.id, code: await factorCode(factor) });
    if (verified.status !== 200) throw new Error(`verify: ${JSON.stringify(verified.body)}`);
    this.token = String(verified.body.access_token);
  }

  /** An action; a step-up it is answered with is made, and the action sent once more. */
  call: Call = async (action, payload = {}) => {
    const reply = await this.send("/functions/v1/api", { action, payload });
    if (reply.status !== 403 || reply.body?.error !== "mfa_required" || this.factor === null) return reply;
    await this.verify(this.factor);
    return this.send("/functions/v1/api", { action, payload });
  };
}

export interface Account {
  userId: string;
  /** Another session of the account, for what happens outside the page and for reading the truth. */
  other: Call;
  session: OtherSession;
  campaign: string;
  order: string;
}

async function answered(call: Call, action: string, payload?: Record<string, unknown>) {
  const { status, body } = await call(action, payload);
  if (status !== 200) throw new Error(`${action}: ${JSON.stringify(body)}`);
  return body;
}

/** A test account with €30 available, Whop beside Stripe, an approved paid campaign and a paid €10 checkout for it. */
export async function setUpAccount(userId: string): Promise<Account> {
  // Both providers take checkouts, so that the budget dialog offers a choice.
  const whop = { enabled: true, checkout_available: true, payouts_available: false, payout_processing_available: false };
  await control("account", { user_id: userId, summary: { available_micros: START_AVAILABLE, payments: { whop } } });
  const session = await createSession({ user_id: userId, expires_in: 10_000_000 });
  const otherSession = new OtherSession(session.access_token);
  const other = otherSession.call;
  const { id: campaign } = await answered(other, "create_campaign", {
    headline: "Fresh bread daily",
    offer_description: "",
    destination_url: "https://bakery.example.com/",
    background: "#33251f",
    image_fit: "contain",
    asset_id: null,
    category_id: "food",
    idempotency_key: crypto.randomUUID(),
  });
  await control("campaign/review", { id: campaign, status: "approved" });
  await answered(other, "checkout", { idempotency_key: crypto.randomUUID(), amount_micros: ORDER_AMOUNT, campaign_id: campaign });
  const { id: order } = await control<{ id: string }>("checkout/paid", {});
  return { userId, other, session: otherSession, campaign, order };
}

export async function otherWithdraw(account: Account, micros: number): Promise<void> {
  await account.other("withdraw", { idempotency_key: crypto.randomUUID(), amount_micros: micros });
}

export async function otherRefund(account: Account): Promise<void> {
  await account.other("refund_request", {
    idempotency_key: crypto.randomUUID(),
    order_id: account.order,
    payment_id: `pay_${account.order}`,
    amount_micros: 1_000_000,
  });
}

async function campaignRecord(account: Account): Promise<Record<string, unknown> | undefined> {
  const list = (await account.other("campaigns")).body as Array<Record<string, unknown>>;
  return list.find((campaign) => campaign.id === account.campaign);
}

export async function changeCampaign(account: Account, change: "pause" | "archive" | "stop"): Promise<void> {
  if (change === "stop") {
    await control("campaign/stop", { id: account.campaign });
    return;
  }
  await account.other("campaign_state", { id: account.campaign, state: "paused" });
  const record = await campaignRecord(account);
  if (change === "archive" && record) {
    await account.other("campaign_archive", { id: account.campaign, revision: record.revision, archived: true });
  }
}

const FRESH_SECONDS = 900;

/**
 * The next sensitive request of every session is answered "mfa_required": the first time, the
 * other session sets up an authenticator through the trust actions and the account trusts it;
 * after that, the time a step-up stays fresh passes.
 */
export async function requireStepUp(account: Account): Promise<string> {
  const { session } = account;
  if (session.factor !== null) {
    shareClock(await advanceClock(FRESH_SECONDS));
    return session.factor;
  }
  const begun = await answered(session.call, "mfa_trust_begin", { request_id: crypto.randomUUID() });
  const factor = await session.send("/auth/v1/factors", { factor_type: "totp", friendly_name: "Phone" });
  await answered(session.call, "mfa_trust_bind", { request_id: crypto.randomUUID(), authorization_id: begun.authorization_id, factor_id: factor.body.id });
  await session.verify(String(factor.body.id));
  await answered(session.call, "mfa_trust_commit", { request_id: crypto.randomUUID(), authorization_id: begun.authorization_id });
  session.factor = String(factor.body.id);
  return session.factor;
}

let versions = 0;
/** New Terms, enforced at once: the next money request of the account is refused until agreed. */
export async function enforceNewTerms(): Promise<void> {
  versions += 1;
  await control("policy", { version: `terms-${versions}`, enforced: true });
}

/** The service's receipt of a request, by kind and key; null when it never recorded it. */
export async function receiptOf(account: Account, kind: string, key: string): Promise<unknown> {
  const reply = kind === "refund_request" ? await account.other("refund_status", { id: key }) : await account.other("financial_request_status", { kind, idempotency_key: key });
  if (reply.status !== 200) throw new Error(`receipt of ${kind}: ${JSON.stringify(reply.body)}`);
  return reply.body;
}

export async function availableNow(account: Account): Promise<number> {
  return (await answered(account.other, "me")).available_micros as number;
}
