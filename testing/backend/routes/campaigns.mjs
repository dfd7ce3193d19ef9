// Campaigns and their creative images, per account. "upload_asset" stores a PNG the desktop
// would accept (anything else is refused "asset_invalid") under the signed creatives path as
// campaign-assets/<id>.png. "create_campaign", "edit_campaign" and "campaign_continue_paid"
// take an idempotency key: the same key with the same payload answers the first result again,
// with another payload "idempotency_conflict". A campaign starts paused and awaiting review;
// POST /__control/campaign/review {id | user_id, status: "approved"|"rejected", message?} reviews
// it (or all of an account's that await review), and
// POST /__control/campaign/accounting {id, funded_micros?, spent_micros?, reserved_micros?, ...}
// sets its figures, to which the displays recorded in the ledger (../ledger.mjs) add their
// count (`impressions`) and cost (`spent_micros`). A promo campaign spends the account's launch
// credit (routes/promo.mjs). An approved campaign has its offer (routes/offers.mjs), whose
// version moves when an approval changes it. "reserve" (routes/delivery.mjs) hands out running,
// approved campaigns before the stand-in's own creatives. State-changing actions check the
// record's `revision` ("campaign_changed").
import { randomUUID } from 'node:crypto';
import { isoTime, nowSeconds } from '../clock.mjs';
import { signedCreativePath } from '../creatives.mjs';
import { campaignTotals, displayCost } from '../ledger.mjs';
import { acceptablePng } from '../png_rules.mjs';
import { pricePerThousand } from './account.mjs';
import { ActionError } from './action_error.mjs';
import { publishOffer } from './offers.mjs';
import { claimOf } from './promo.mjs';
import { putCreative } from './storage.mjs';

const kActiveLimit = 100;
const kAssetLimit = 200;
const kMaxPageSize = 100;
const kAccounting = ['funded_micros', 'spent_micros', 'reserved_micros', 'refunded_micros',
  'chargeback_micros', 'impressions'];

const campaigns = new Map(); // id -> record (with `owner`)
const assets = new Map(); // id -> owner
const replies = new Map(); // owner + action + key -> { payload, reply }
let turn = 0;

export function resetCampaigns() {
  for (const store of [campaigns, assets, replies]) store.clear();
  turn = 0;
}

const refuse = (status, code) => { throw new ActionError(status, code); };

// The record as the owner reads it, with the recorded displays added to its figures.
function publicRecord({ owner, ...record }) {
  const recorded = campaignTotals(record.id);
  return { ...record, impressions: record.impressions + recorded.impressions,
    spent_micros: record.spent_micros + recorded.spent_micros };
}

function ownCampaign(account, id) {
  const campaign = campaigns.get(id);
  if (!campaign || campaign.owner !== account.id) refuse(404, 'campaign_not_found');
  return campaign;
}

function checkRevision(campaign, revision) {
  if (revision !== campaign.revision) refuse(409, 'campaign_changed');
}

// The first reply of an idempotent request, made by `make` once per owner, action and key.
function once(account, action, payload, make) {
  const key = payload?.idempotency_key;
  if (typeof key !== 'string' || key === '') refuse(400, 'invalid_request');
  const slot = `${account.id}\n${action}\n${key}`;
  const sent = JSON.stringify(payload);
  const first = replies.get(slot);
  if (first) {
    if (first.payload !== sent) refuse(409, 'idempotency_conflict');
    return first.reply;
  }
  const reply = make();
  replies.set(slot, { payload: sent, reply });
  return reply;
}

// The creative fields as the workspace's check sends them, checked as loosely as the workspace
// cannot check for itself: the asset must be this account's.
function creativeOf(account, payload) {
  const { headline, offer_description: description, destination_url: url, background } = payload ?? {};
  if (typeof headline !== 'string' || headline.trim() === '' || [...headline].length > 40) {
    refuse(400, 'campaign_copy_invalid');
  }
  if (typeof url !== 'string' || !url.startsWith('https://')) refuse(400, 'invalid_destination');
  if (typeof background !== 'string' || !/^#[0-9a-fA-F]{6}$/.test(background)) refuse(400, 'invalid_request');
  const asset = payload.asset_id ?? null;
  if (asset !== null && assets.get(asset) !== account.id) refuse(404, 'Image unavailable.');
  const category = payload.category_id ?? 'uncategorized';
  if (typeof category !== 'string' || !/^[a-z][a-z_]{0,39}$/.test(category)) refuse(400, 'campaign_category_invalid');
  return { headline, offer_description: typeof description === 'string' ? description : '',
    offer_perk: payload.offer_perk ?? null, destination_url: url, background,
    image_fit: payload.image_fit === 'cover' ? 'cover' : 'contain', category_id: category,
    asset_id: asset };
}

function checkRoom(account) {
  const active = [...campaigns.values()].filter((c) => c.owner === account.id && !c.archived_at);
  if (active.length >= kActiveLimit) refuse(409, 'campaign_limit');
}

function newCampaign(account, creative, fields) {
  checkRoom(account);
  const campaign = { id: randomUUID(), owner: account.id, revision: 1, ...creative,
    state: 'paused', review_status: 'pending', review_message: null, funding_source: 'checkout',
    promo_claim_id: null, continued_from_campaign_id: null, archived_at: null,
    created_at: isoTime(nowSeconds()), ...Object.fromEntries(kAccounting.map((f) => [f, 0])),
    ...fields };
  campaigns.set(campaign.id, campaign);
  return campaign;
}

function spendClaim(account, claimId) {
  const claim = claimOf(account.id);
  if (!claim || claim.id !== claimId) refuse(404, 'promo_claim_not_found');
  if (claim.state === 'used') refuse(409, 'promo_claim_used');
  if (Date.parse(claim.expires_at) <= nowSeconds() * 1000) refuse(409, 'promo_claim_expired');
  claim.state = 'used';
  return claim;
}

function remaining(campaign) {
  const c = publicRecord(campaign);
  return c.funded_micros - c.spent_micros - c.reserved_micros - c.refunded_micros - c.chargeback_micros;
}

function runnable(c) {
  return c.state === 'running' && c.review_status === 'approved' && !c.archived_at;
}

// The next running, approved campaign in turn, as the creative of a placement, or null.
export function campaignCreative(origin) {
  const running = [...campaigns.values()].filter(runnable);
  if (running.length === 0) return null;
  const c = running[turn++ % running.length];
  return { id: c.id, headline: c.headline, background: c.background, image_fit: c.image_fit,
    ...(c.asset_id && { image_url:
      origin + signedCreativePath(`campaign-assets/${c.asset_id}.png`) }) };
}

// What a display of the campaign is charged by: its owner, headline, category, funding
// ("promo" or "paid") and remaining budget; null for a campaign not held here.
export function campaignFacts(id) {
  const c = campaigns.get(id);
  if (!c) return null;
  return { owner: c.owner, headline: c.headline, category_id: c.category_id,
    funding: c.funding_source === 'promo' ? 'promo' : 'paid',
    remaining_micros: remaining(c) };
}

// Every campaign of the account, archived ones included, oldest first (the account export).
export function campaignsOf(owner) {
  return [...campaigns.values()].filter((c) => c.owner === owner).map(publicRecord);
}

// {id | user_id, status, message?}: the review's outcome for one campaign, or for every campaign
// of that account that awaits review (as a person approves their own in the development run).
// Gives the reviewed campaigns.
export function reviewCampaign({ id, user_id: owner, status, message } = {}) {
  if (status !== 'approved' && status !== 'rejected') throw new Error('"status" is approved or rejected');
  const chosen = id !== undefined ? [campaigns.get(id)].filter(Boolean)
    : [...campaigns.values()].filter((c) => c.owner === owner && c.review_status === 'pending');
  if (chosen.length === 0) throw new Error('no such campaign');
  for (const campaign of chosen) {
    Object.assign(campaign, { review_status: status, review_message: message ?? null,
      revision: campaign.revision + 1 });
    if (status === 'approved') {
      publishOffer({ id: campaign.id, owner: campaign.owner, headline: campaign.headline,
        description: campaign.offer_description, perk: campaign.offer_perk });
    }
  }
  return { campaigns: chosen.map(publicRecord) };
}

// {id, <accounting field>: count, ...}: the campaign's budget and display figures.
export function setAccounting({ id, ...fields } = {}) {
  const campaign = campaigns.get(id);
  if (!campaign) throw new Error('no such campaign');
  for (const [key, value] of Object.entries(fields)) {
    if (!kAccounting.includes(key)) throw new Error(`unknown accounting field "${key}"`);
    if (!Number.isSafeInteger(value) || value < 0) throw new Error(`"${key}" must be a count`);
    campaign[key] = value;
  }
  return publicRecord(campaign);
}

// The campaign a budget request names, as the service takes it: the account's own, not
// archived, not stopped and not spending a launch credit.
export function fundableCampaign(account, id) {
  const campaign = ownCampaign(account, id);
  if (campaign.archived_at) refuse(409, 'campaign_archived');
  if (campaign.state === 'stopped') refuse(409, 'campaign_stopped');
  if (campaign.funding_source === 'promo') refuse(409, 'promo_funding_unsupported');
  return campaign;
}

// {id}: the service stops a campaign for good (it can no longer run, be edited or be funded).
export function stopCampaign({ id } = {}) {
  const campaign = campaigns.get(id);
  if (!campaign) throw new Error('no such campaign');
  Object.assign(campaign, { state: 'stopped', revision: campaign.revision + 1 });
  return publicRecord(campaign);
}

// Money confirmed for a campaign (`funded_micros`) or refunded from it (`refunded_micros`), as
// routes/funding.mjs records it; a campaign id the stand-in does not hold is left alone.
export function addToCampaign(id, field, micros) {
  const campaign = campaigns.get(id);
  if (campaign) campaign[field] += micros;
}

export const campaignActions = {
  campaigns: ({ account }) => [...campaigns.values()]
    .filter((c) => c.owner === account.id && !c.archived_at).reverse().map(publicRecord),

  archived_campaigns_page: ({ account, payload }) => {
    const { limit, cursor } = payload ?? {};
    if (!Number.isSafeInteger(limit) || limit < 1 || limit > kMaxPageSize) refuse(400, 'invalid_request');
    const start = cursor === null || cursor === undefined ? 0 : Number(cursor);
    if (!Number.isSafeInteger(start) || start < 0 || String(cursor ?? 0) !== String(start)) {
      refuse(400, 'invalid_cursor');
    }
    const archived = [...campaigns.values()].filter((c) => c.owner === account.id && c.archived_at)
      .sort((a, b) => b.archived_at.localeCompare(a.archived_at));
    const next = start + limit;
    return { items: archived.slice(start, next).map(publicRecord),
      next_cursor: next < archived.length ? String(next) : null };
  },

  upload_asset: ({ account, payload }) => {
    const text = payload?.png_base64;
    const bytes = typeof text === 'string' && /^[A-Za-z0-9+/]*={0,2}$/.test(text)
      ? Buffer.from(text, 'base64') : null;
    if (!bytes || !acceptablePng(bytes)) refuse(400, 'asset_invalid');
    if ([...assets.values()].filter((owner) => owner === account.id).length >= kAssetLimit) {
      refuse(409, 'asset_limit');
    }
    const id = randomUUID();
    assets.set(id, account.id);
    putCreative(`campaign-assets/${id}.png`, bytes);
    return { id };
  },

  create_campaign: ({ account, payload }) => once(account, 'create_campaign', payload, () => {
    const creative = creativeOf(account, payload);
    const claimId = payload.promo_claim_id;
    checkRoom(account);
    let fields = {};
    if (claimId !== undefined && claimId !== null) {
      const claim = spendClaim(account, claimId);
      fields = { funding_source: 'promo', promo_claim_id: claim.id,
        funded_micros: claim.promotion.credit_micros };
    }
    const campaign = newCampaign(account, creative, fields);
    return { id: campaign.id, funding_source: campaign.funding_source,
      promo_claim_id: campaign.promo_claim_id };
  }),

  edit_campaign: ({ account, payload }) => once(account, 'edit_campaign', payload, () => {
    const campaign = ownCampaign(account, payload?.id);
    if (campaign.archived_at) refuse(409, 'campaign_archived');
    if (campaign.state === 'stopped') refuse(409, 'campaign_stopped');
    checkRevision(campaign, payload.revision);
    if (campaign.state !== 'paused') refuse(409, 'campaign_edit_requires_pause');
    Object.assign(campaign, creativeOf(account, payload), { review_status: 'pending',
      review_message: null, revision: campaign.revision + 1 });
    return {};
  }),

  campaign_state: ({ account, payload }) => {
    const campaign = ownCampaign(account, payload?.id);
    const { state } = payload;
    if (state !== 'running' && state !== 'paused') refuse(400, 'invalid_request');
    if (campaign.archived_at) refuse(409, 'campaign_archived');
    if (campaign.state === 'stopped') refuse(409, 'campaign_stopped');
    if (state === 'running' && campaign.state !== 'running') {
      if (campaign.review_status !== 'approved') refuse(409, 'campaign_review_required');
      const price = displayCost(pricePerThousand(account.id));
      if (campaign.funding_source !== 'promo' && remaining(campaign) < price) {
        refuse(409, 'campaign_needs_budget');
      }
    }
    Object.assign(campaign, { state, revision: campaign.revision + 1 });
    return {};
  },

  campaign_archive: ({ account, payload }) => {
    const campaign = ownCampaign(account, payload?.id);
    checkRevision(campaign, payload.revision);
    if (typeof payload.archived !== 'boolean') refuse(400, 'invalid_request');
    if (payload.archived) {
      if (campaign.state === 'running') refuse(409, 'campaign_archive_requires_pause');
      if (campaign.reserved_micros > 0) refuse(409, 'campaign_archive_wait_for_displays');
    }
    Object.assign(campaign, { archived_at: payload.archived ? isoTime(nowSeconds()) : null,
      revision: campaign.revision + 1 });
    return {};
  },

  destination_check: ({ account, payload }) => {
    ownCampaign(account, payload?.campaign_id);
    return { state: 'demo' };
  },

  campaign_continue_paid: ({ account, payload }) =>
    once(account, 'campaign_continue_paid', payload, () => {
      const promo = ownCampaign(account, payload?.id);
      checkRevision(promo, payload.revision);
      if (promo.funding_source !== 'promo') refuse(409, 'campaign_promo_required');
      const earlier = [...campaigns.values()].find((c) => c.continued_from_campaign_id === promo.id);
      if (earlier) return { created: false, campaign: publicRecord(earlier) };
      const { id, owner, revision, state, review_status, review_message, funding_source,
        promo_claim_id, archived_at, created_at, ...copied } = promo;
      const creative = Object.fromEntries(Object.entries(copied).filter(([k]) => !kAccounting.includes(k)));
      const campaign = newCampaign(account, creative, { continued_from_campaign_id: promo.id });
      return { created: true, campaign: publicRecord(campaign) };
    }),

  growth_advertiser_status: () => ({ version: 1, paid_continuation: true, offer_perks: true,
    outcome_reports: true }),
};
