// The account a sequence runs on, as the stand-in holds it, and what happens to it outside the
// page: another session of the account withdraws or refunds, the campaign is paused, archived or
// stopped, new Terms are enforced.
import { TAB_BACKEND_URL } from "../../testing/workspace-tab";
import { control, createSession, STAND_IN_KEY, standInFetch } from "../../testing/stand-in";

export const START_AVAILABLE = 30_000_000;
export const ORDER_AMOUNT = 10_000_000;

export interface Call {
  (action: string, payload?: Record<string, unknown>): Promise<{ status: number; body: any }>;
}

/** Actions sent as one server session of the account, as another device or tab of it would. */
export function sessionCaller(accessToken: string): Call {
  return async (action, payload = {}) => {
    const reply = await standInFetch(`${TAB_BACKEND_URL}/functions/v1/api`, {
      method: "POST",
      headers: { apikey: STAND_IN_KEY, Authorization: `Bearer ${accessToken}`, "Content-Type": "application/json" },
      body: JSON.stringify({ action, payload }),
    });
    return { status: reply.status, body: await reply.json() };
  };
}

export interface Account {
  userId: string;
  /** Another session of the account, for what happens outside the page and for reading the truth. */
  other: Call;
  campaign: string;
  order: string;
}

async function answered(call: Call, action: string, payload?: Record<string, unknown>) {
  const { status, body } = await call(action, payload);
  if (status !== 200) throw new Error(`${action}: ${JSON.stringify(body)}`);
  return body;
}

/** A test account with €30 available, an approved paid campaign and a paid €10 checkout for it. */
export async function setUpAccount(userId: string): Promise<Account> {
  await control("account", { user_id: userId, summary: { available_micros: START_AVAILABLE } });
  const session = await createSession({ user_id: userId, expires_in: 10_000_000 });
  const other = sessionCaller(session.access_token);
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
  return { userId, other, campaign, order };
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
