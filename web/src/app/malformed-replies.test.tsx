// Every tab rendered in jsdom with one of its backend replies malformed (wrong types, missing
// fields, null, arrays for objects and objects for arrays, at every depth): the page keeps its
// heading and its text, and never shows NaN or a stringified object.
import { afterAll, afterEach, describe, expect, it, vi } from "vitest";
import type { Rendered } from "../testing/render";
import { ACCOUNT, button, openWorkspace, pageText, press, settle } from "../testing/workspace-page";
import type { Tab } from "../workspace/tabs";
import { tabHeading } from "./tab-headings";

const bridge = window.__mockBridge!;
const ID = "3f0c8a52-7d1e-4b6a-9c3f-0a1b2c3d4e5f";
const TIME = "2026-03-02T10:00:00Z";
const amounts = { completed: 4, spend_micros: 20_000, earnings_micros: 8_000 };

/** A readable reply of each action the tabs render, with every field they read. */
const GOOD: Record<string, unknown> = {
  me: {
    ...ACCOUNT,
    available_micros: 12_500_000,
    pending_micros: 1_250,
    withdrawal_micros: 0,
    paid_micros: 0,
    payout_review_approved: false,
    refunds_available: true,
    settings: {
      withdrawal_min_micros: 10_000_000,
      payout_review_required: true,
      pending_seconds: 604_800,
      campaign_review_required: true,
      delivery_available: true,
      cpm_micros: 2_000_000,
    },
    payments: {
      countries: ["AT", "DE"],
      checkout_available: true,
      payouts_available: true,
      payout_processing_available: true,
      whop: { enabled: true, checkout_available: true, payouts_available: true, payout_processing_available: true },
    },
    payout_account: { ready: false, checking: true, country: "DE" },
    payout_setup: { country: "DE", needs_review: false },
    whop_account: { ready: false, needs_review: false, linked: true },
    payment_status: { payout_reason: "Payouts open after review.", withdrawal_reason: "Withdrawals open after review." },
    ad_categories: [{ id: "food", label: "Food and drink" }],
  },
  promo_status: {
    can_claim: false,
    promotion: null,
    claim: { id: ID, state: "claimed", expires_at: TIME, promotion: { credit_micros: 5_000_000, name: "Launch" } },
  },
  campaigns: [
    {
      id: ID,
      revision: 2,
      headline: "Fresh bread daily",
      state: "paused",
      review_status: "approved",
      review_message: "Looks good",
      funding_source: "checkout",
      continued_from_campaign_id: null,
      archived_at: null,
      impressions: 12,
      funded_impressions: 10,
      bonus_impressions: 2,
      funded_micros: 5_000_000,
      spent_micros: 1_000_000,
      reserved_micros: 10_000,
      refunded_micros: 0,
      chargeback_micros: 0,
      background: "#2b211a",
      destination_url: "https://bakery.example.com",
      offer_description: "Warm from the oven",
      category: "food",
    },
  ],
  archived_campaigns_page: { items: [{ id: ID, revision: 1, headline: "Old bread", state: "paused", archived_at: TIME, impressions: 3 }], next_cursor: null },
  growth_advertiser_status: { version: 1, paid_continuation: true, offer_perks: true, outcome_reports: true },
  funding_page: {
    items: [
      { id: ID, campaign_id: ID, created_at: TIME, amount_micros: 5_000_000, environment: "test", provider: "stripe", state: "created", request_key: ID },
      { id: "checkout-2", campaign_id: ID, created_at: TIME, amount_micros: 2_000_000, environment: "test", provider: "whop", state: "paid", request_key: ID },
    ],
    next_cursor: "next",
  },
  refunds: [{ id: ID, created_at: TIME, amount_micros: 1_000_000, provider: "stripe", state: "review" }],
  history_page: {
    items: [
      {
        id: ID,
        created_at: TIME,
        state: "completed",
        creative: { headline: "Fresh bread daily", delivery_kind: "paid" },
        delivery_kind: "promo",
        earning_micros: 1_250,
        released_at: null,
        available_after: TIME,
      },
    ],
    next_cursor: "next",
  },
  withdrawals_page: {
    items: [{ id: ID, created_at: TIME, amount_micros: 10_000_000, state: "transferred", provider: "whop", failure_reason: null }],
    next_cursor: "next",
  },
  offers_page: { items: [{ campaign_id: ID, placement_id: ID, headline: "Fresh bread daily" }], next_offset: 1 },
  contacts_page: {
    items: [
      {
        id: ID,
        headline: "Fresh bread daily",
        role: "advertiser",
        created_at: TIME,
        request_kind: "pricing",
        reply_kind: null,
        state: "open",
        available: true,
      },
    ],
    next_offset: null,
  },
  growth_profile: { role: "recipient", interest_category_ids: ["food"], onboarding_completed_version: 1, onboarding_dismissed: false },
  growth_discovery: {
    items: [{ placement_id: ID, campaign_id: ID, headline: "Fresh bread daily", category_label: "Food and drink", matches_interest: true }],
  },
  ad_report: {
    from: "2026-03-01",
    to: "2026-03-07",
    summary: { ...amounts, clicked: 1 },
    daily: [{ day: "2026-03-02", clicked: 1, ...amounts }],
    categories: [{ category_id: "food", label: "Food and drink", ...amounts }],
    modes: [{ mode: "menu", ...amounts }],
    campaigns: [{ campaign_id: ID, label: "Fresh bread daily", ...amounts }],
    devices: [{ device_id: ID, label: "Work computer", ...amounts }],
    devices_lifetime: [{ device_id: ID, label: "Work computer", completed: 40 }],
  },
  campaign_outcomes: {
    summary: {
      unique_reach: 3,
      saved_offers: 1,
      contact_requests: 1,
      cash_spend_micros: 20_000,
      cost_per_paid_contact_micros: 20_000,
      paid_contact_requests: 1,
    },
    delivery: [
      { delivery_kind: "paid", completed: 4, unique_reach: 3, saved_offers: 1, contact_requests: 1, cash_spend_micros: 20_000, promo_used_micros: 0 },
    ],
  },
  support_page: {
    items: [{ id: ID, subject: "Payout question", message: "When does it arrive?", state: "in_review", created_at: TIME, response: "Soon." }],
    next_cursor: "next",
  },
  devices: { active_count: 1, limit: 3, current: { revoked_at: null }, items: [{ id: ID, label: "Work computer", platform: "macos", revoked_at: null }] },
  sessions_page: {
    current_session_id: ID,
    items: [{ id: ID, current: true, label: "This computer", created_at: TIME, updated_at: TIME, expires_at: null }],
    total: 1,
    more: false,
  },
};

/**
 * Each tab with the replies it renders (those read field by field there get a variant per field
 * too), and what a person presses to see the rest of them.
 */
const TABS: ReadonlyArray<[Tab, string[], string[], string[]]> = [
  ["Overview", ["me", "promo_status", "growth_profile", "growth_discovery"], ["me", "growth_discovery"], []],
  ["Offers", ["me", "offers_page", "contacts_page"], ["offers_page", "contacts_page"], []],
  [
    "Campaigns",
    ["me", "promo_status", "campaigns", "growth_advertiser_status", "funding_page", "refunds", "archived_campaigns_page"],
    ["me", "promo_status", "campaigns", "funding_page", "refunds", "archived_campaigns_page"],
    ["Archived campaigns"],
  ],
  ["Earnings", ["me", "history_page", "withdrawals_page"], ["me", "history_page", "withdrawals_page"], []],
  ["Reports", ["me", "campaigns", "growth_advertiser_status", "ad_report", "campaign_outcomes"], ["ad_report", "campaign_outcomes"], []],
  ["Support", ["me", "support_page", "sessions_page"], ["support_page"], []],
  ["Preferences", ["me", "growth_profile", "devices", "sessions_page"], [], []],
];

const WRONG: readonly unknown[] = [null, "text", 7, [], {}];

const isObject = (value: unknown): value is Record<string, unknown> => value !== null && typeof value === "object" && !Array.isArray(value);

/** The value with every member (or element) at `depth` below it replaced by `wrong`. */
function replacedAt(value: unknown, depth: number, wrong: unknown): unknown {
  if (depth === 0) return wrong;
  if (Array.isArray(value)) return value.map((item) => replacedAt(item, depth - 1, wrong));
  if (isObject(value)) return Object.fromEntries(Object.entries(value).map(([key, item]) => [key, replacedAt(item, depth - 1, wrong)]));
  return value;
}

/** The value with every text, number and boolean inside it replaced by `wrong`. */
function leavesReplaced(value: unknown, wrong: unknown): unknown {
  if (Array.isArray(value)) return value.map((item) => leavesReplaced(item, wrong));
  if (isObject(value)) return Object.fromEntries(Object.entries(value).map(([key, item]) => [key, leavesReplaced(item, wrong)]));
  return value === null ? value : wrong;
}

/** Without any member at `depth` below it. */
function emptiedAt(value: unknown, depth: number): unknown {
  if (Array.isArray(value)) return depth === 0 ? [] : value.map((item) => emptiedAt(item, depth - 1));
  if (isObject(value)) return depth === 0 ? {} : Object.fromEntries(Object.entries(value).map(([key, item]) => [key, emptiedAt(item, depth - 1)]));
  return value;
}

/** A value of another kind than `value`. */
function otherKind(value: unknown): unknown {
  if (typeof value === "number") return "text";
  if (typeof value === "string") return 7;
  if (typeof value === "boolean") return "text";
  if (Array.isArray(value)) return {};
  if (isObject(value)) return [];
  return {};
}

/** Every path to a member or element inside the value, outermost first. */
function paths(value: unknown, prefix: Array<string | number> = []): Array<Array<string | number>> {
  const children: Array<[string | number, unknown]> = Array.isArray(value)
    ? value.map((item, index) => [index, item])
    : isObject(value)
      ? Object.entries(value)
      : [];
  return children.flatMap(([key, child]) => [[...prefix, key], ...paths(child, [...prefix, key])]);
}

function withPath(value: unknown, path: Array<string | number>, replace: (old: unknown) => unknown): unknown {
  if (path.length === 0) return replace(value);
  const [key, ...rest] = path;
  if (Array.isArray(value)) return value.map((item, index) => (index === key ? withPath(item, rest, replace) : item));
  if (isObject(value)) return { ...value, [key]: withPath(value[key], rest, replace) };
  return value;
}

function malformed(good: unknown, eachField: boolean): Array<[string, unknown]> {
  const variants: Array<[string, unknown]> = [];
  if (eachField) {
    for (const path of paths(good)) variants.push([`${path.join(".")} of another kind`, withPath(good, path, otherKind)]);
  }
  for (const wrong of WRONG) {
    const shown = JSON.stringify(wrong);
    for (const depth of [0, 1, 2, 3]) variants.push([`${shown} at depth ${depth}`, replacedAt(good, depth, wrong)]);
    variants.push([`${shown} for every leaf`, leavesReplaced(good, wrong)]);
  }
  for (const depth of [1, 2, 3]) variants.push([`members missing at depth ${depth}`, emptiedAt(good, depth)]);
  variants.push(["an error member", { error: "unexpected" }]);
  const seen = new Set<string>([JSON.stringify(good)]);
  return variants.filter(([, variant]) => {
    const key = JSON.stringify(variant);
    if (seen.has(key)) return false;
    seen.add(key);
    return true;
  });
}

const cases = TABS.flatMap(([tab, actions, fieldByField, presses]) =>
  actions.flatMap((action) =>
    malformed(GOOD[action], fieldByField.includes(action)).map(([name, reply]) => ({ tab, action, name, reply, presses })),
  ),
);

const me = GOOD.me as Record<string, unknown>;
const payments = me.payments as Record<string, unknown>;
const withdrawal = (GOOD.withdrawals_page as { items: Record<string, unknown>[] }).items[0];
const checkout = (GOOD.funding_page as { items: Record<string, unknown>[] }).items[0];
const { amount_micros: _withdrawn, ...withdrawalWithoutAmount } = withdrawal;
const { amount_micros: _paid, ...checkoutWithoutAmount } = checkout;

/** The shapes met in the field: a country list of another type for an account without a payout country, and history rows. */
const NAMED = [
  ...[{ AT: true }, 7, "AT,DE"].flatMap((countries) =>
    (["Overview", "Earnings"] as const).map((tab) => ({
      tab,
      action: "me",
      name: `payments.countries ${JSON.stringify(countries)} and no payout country`,
      reply: { ...me, payout_account: null, payout_setup: null, payments: { ...payments, countries } },
      presses: [],
    })),
  ),
  { tab: "Earnings" as const, action: "withdrawals_page", name: "a numeric id", reply: { items: [{ ...withdrawal, id: 42 }], next_cursor: null }, presses: [] },
  { tab: "Earnings" as const, action: "withdrawals_page", name: "no amount", reply: { items: [withdrawalWithoutAmount], next_cursor: null }, presses: [] },
  { tab: "Campaigns" as const, action: "funding_page", name: "no amount", reply: { items: [checkoutWithoutAmount], next_cursor: null }, presses: [] },
];

let view: Rendered | null = null;

function replyAll(replies: Record<string, unknown>) {
  for (const [action, reply] of Object.entries(replies)) bridge.reply(`api_call:${action}`, { ok: reply });
}

afterEach(() => {
  view?.unmount();
  view = null;
  history.replaceState(null, "", "/");
  vi.restoreAllMocks();
});

afterAll(() => {
  for (const action of Object.keys(GOOD)) bridge.restore(`api_call:${action}`);
});

describe("a malformed reply", () => {
  it.each([...NAMED, ...cases])("on $tab, $action with $name, keeps the page", async ({ tab, action, reply, presses }) => {
    replyAll({ ...GOOD, [action]: reply });
    history.replaceState(null, "", `/?tab=${tab}`);
    view = await openWorkspace();
    // Signed out by an unreadable account, the page offers none of them.
    for (const name of presses) if (button(name)) await press(name);
    await settle();
    expect(document.querySelector("h1")?.textContent).toBe(tabHeading(tab, null).title);
    const text = pageText();
    expect(text).not.toMatch(/NaN|\[object Object\]|undefined/);
  });
});
