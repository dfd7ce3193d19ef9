// Offers and the contact inbox. Every campaign has its current offer (the stand-in's own
// creatives have theirs from the start, an account's campaign from its approval on
// (routes/campaigns.mjs); POST /__control/offer adds one, owned by an account); a placement
// handed out by "reserve" or made by that route opens its campaign's offer with "offer_open",
// valid for 60 seconds, which counts as a click request of the placement's display
// (../ledger.mjs). Per account: saved offers (at most 500), the contact requests it sent and
// those about its campaigns, with their replies and states, and its ad reports
// ("support_create" with category "ad_report"), after which the reported campaign's offers are
// unavailable to it. A report's idempotency key answers the first report again when repeated
// with the same content, and is refused "idempotency_conflict" with another.
import { randomUUID } from 'node:crypto';
import { isoTime, nowSeconds } from '../clock.mjs';
import { standInCampaigns } from '../creatives.mjs';
import { noteOfferOpened } from '../ledger.mjs';
import { ActionError } from './action_error.mjs';

const kValiditySeconds = 60;
const kPageSize = 10;
const kSaveLimit = 500;
const kContactLimit = 50;
const kRequestKinds = new Set(['information', 'pricing', 'availability']);
const kReplyKinds = new Set(['received', 'available', 'unavailable']);

const builtInCampaigns = () => new Map(standInCampaigns.map((c) => [c.id, {
  id: c.id, owner: null, headline: c.headline, description: c.description,
  offer_version: 1, partnership: false, website: null, perk: null,
}]));

let campaigns = builtInCampaigns(); // campaign id -> offer fields and owner
const placements = new Map(); // placement id -> campaign id
const saved = new Map(); // user id -> Map campaign id -> placement id, oldest first
const contacts = new Map(); // contact id -> { id, campaign_id, sender, request_kind, ... }
const reports = new Map(); // idempotency key -> { user, content, reply }
const reported = new Map(); // user id -> Set of campaign ids

export function resetOffers() {
  campaigns = builtInCampaigns();
  for (const store of [placements, saved, contacts, reports, reported]) store.clear();
}

// Where a placement of the delivery engine leads.
export function notePlacement(placementId, campaignId) {
  placements.set(placementId, campaignId);
}

// {owner?, headline, description?, partnership?, website?, perk?}: a campaign with its offer
// and a placement of it -> {campaign_id, placement_id}.
export function scriptOffer(fields = {}) {
  if (typeof fields.headline !== 'string' || fields.headline === '') {
    throw new Error('"headline" is required');
  }
  const id = randomUUID();
  campaigns.set(id, { id, owner: fields.owner ?? null, headline: fields.headline,
    description: fields.description ?? '', offer_version: 1,
    partnership: fields.partnership === true, website: fields.website ?? null,
    perk: fields.perk ?? null });
  const placement = randomUUID();
  notePlacement(placement, id);
  return { campaign_id: id, placement_id: placement };
}

// {id, owner, headline, description, perk}: the offer of an approved campaign; an approval
// that changes what it shows makes a new version.
export function publishOffer({ id, owner, headline, description, perk }) {
  const earlier = campaigns.get(id);
  const shown = { headline, description, perk: perk ?? null };
  const same = earlier && JSON.stringify(shown) ===
    JSON.stringify({ headline: earlier.headline, description: earlier.description, perk: earlier.perk });
  campaigns.set(id, { id, owner, ...shown, offer_version: (earlier?.offer_version ?? 0) + (same ? 0 : 1),
    partnership: false, website: null });
}

// A saved offer or a contact request made outside the actions, for the development seed.
export function recordSaved(userId, placementId) {
  savedOf(userId).set(placements.get(placementId), placementId);
}

export function recordContact(sender, placementId, fields) {
  const contact = { id: randomUUID(), campaign_id: placements.get(placementId), sender,
    request_kind: 'information', reply_kind: null, state: 'open',
    created_at: isoTime(nowSeconds()), ...fields };
  contacts.set(contact.id, contact);
  return contact.id;
}

function savedOf(userId) {
  if (!saved.has(userId)) saved.set(userId, new Map());
  return saved.get(userId);
}

function page(list, payload) {
  const offset = payload?.offset;
  if (!Number.isSafeInteger(offset) || offset < 0) throw new ActionError(400, 'invalid_request');
  const next = offset + kPageSize;
  return { items: list.slice(offset, next), next_offset: next < list.length ? next : null };
}

// The campaign of a placement the account may act on.
function campaignOf(account, placementId) {
  const campaign = campaigns.get(placements.get(placementId));
  if (!campaign || reported.get(account.id)?.has(campaign.id)) {
    throw new ActionError(404, 'offer_unavailable');
  }
  return campaign;
}

// The offer an action names must still be the one shown.
function checkedOffer(account, payload) {
  const campaign = campaignOf(account, payload?.placement_id);
  if (payload.campaign_id !== campaign.id || payload.offer_version !== campaign.offer_version) {
    throw new ActionError(409, 'offer_changed');
  }
  return campaign;
}

function perkOf(perk) {
  if (!perk) return null;
  const expires = Date.parse(perk.expires_at);
  return { title: perk.title, terms: perk.terms, expires_at: perk.expires_at,
    expired: !(expires > nowSeconds() * 1000), redemption_code: perk.redemption_code ?? null };
}

function contactOfSender(account, id) {
  const contact = contacts.get(id);
  if (!contact || contact.sender !== account.id) throw new ActionError(404, 'contact_not_found');
  return contact;
}

function contactItem(account, contact) {
  const campaign = campaigns.get(contact.campaign_id);
  return { id: contact.id, headline: campaign.headline,
    role: contact.sender === account.id ? 'recipient' : 'advertiser',
    created_at: contact.created_at, request_kind: contact.request_kind,
    reply_kind: contact.reply_kind, state: contact.state, available: true };
}

export function adReport(account, payload) {
  const { idempotency_key: key, category, subject, message, placement_id: placement } =
    payload ?? {};
  if (category !== 'ad_report' || typeof key !== 'string' || key === '' ||
    typeof subject !== 'string' || typeof message !== 'string' || message.length > 4_000) {
    throw new ActionError(400, 'invalid_request');
  }
  const content = JSON.stringify([account.id, subject, message, placement]);
  const earlier = reports.get(key);
  if (earlier) {
    if (earlier.content !== content) throw new ActionError(409, 'idempotency_conflict');
    return earlier.reply;
  }
  const campaign = campaignOf(account, placement);
  const reply = { id: randomUUID(), state: 'open' };
  reports.set(key, { content, reply });
  if (!reported.has(account.id)) reported.set(account.id, new Set());
  reported.get(account.id).add(campaign.id);
  return reply;
}

export const offerActions = {
  offer_open: ({ account, payload }) => {
    const campaign = campaignOf(account, payload?.placement_id);
    noteOfferOpened(payload.placement_id);
    return { valid_until: isoTime(nowSeconds() + kValiditySeconds), campaign_id: campaign.id,
      offer_version: campaign.offer_version, headline: campaign.headline,
      description: campaign.description, image_url: null, partnership: campaign.partnership,
      website: campaign.website, perk: perkOf(campaign.perk),
      saved: savedOf(account.id).has(campaign.id) };
  },
  offer_save: ({ account, payload }) => {
    const campaign = checkedOffer(account, payload);
    const list = savedOf(account.id);
    if (!list.has(campaign.id) && list.size >= kSaveLimit) {
      throw new ActionError(409, 'offer_save_limit');
    }
    list.set(campaign.id, payload.placement_id);
    return {};
  },
  // From the dialog with the offer's keys, or from the list with the campaign alone.
  offer_unsave: ({ account, payload }) => {
    if (typeof payload?.campaign_id !== 'string') throw new ActionError(400, 'invalid_request');
    savedOf(account.id).delete(payload.campaign_id);
    return {};
  },
  offers_page: ({ account, payload }) => page(
    [...savedOf(account.id)].reverse().map(([campaignId, placementId]) => ({
      campaign_id: campaignId, placement_id: placementId,
      headline: campaigns.get(campaignId)?.headline ?? '' })), payload),
  contact_create: ({ account, payload }) => {
    const campaign = checkedOffer(account, payload);
    if (!kRequestKinds.has(payload.kind)) throw new ActionError(400, 'invalid_request');
    if (campaign.partnership || campaign.owner === account.id) {
      throw new ActionError(409, 'contact_unavailable');
    }
    const mine = [...contacts.values()].filter((c) => c.sender === account.id);
    const earlier = mine.find((c) => c.campaign_id === campaign.id);
    if (earlier?.state === 'blocked') throw new ActionError(409, 'contact_unavailable');
    if (earlier) return { id: earlier.id, state: earlier.state };
    if (mine.length >= kContactLimit) throw new ActionError(429, 'contact_limit');
    const id = recordContact(account.id, payload.placement_id, { request_kind: payload.kind });
    return { id, state: 'open' };
  },
  contacts_page: ({ account, payload }) => page(
    [...contacts.values()]
      .filter((c) => c.sender === account.id || campaigns.get(c.campaign_id)?.owner === account.id)
      .reverse().map((c) => contactItem(account, c)), payload),
  contact_reply: ({ account, payload }) => {
    const contact = contacts.get(payload?.id);
    if (!contact || campaigns.get(contact.campaign_id)?.owner !== account.id) {
      throw new ActionError(404, 'contact_not_found');
    }
    if (!kReplyKinds.has(payload.kind)) throw new ActionError(400, 'invalid_request');
    if (contact.state !== 'open') throw new ActionError(409, 'contact_unavailable');
    contact.reply_kind = payload.kind;
    return {};
  },
  contact_close: ({ account, payload }) => {
    const contact = contactOfSender(account, payload?.id);
    if (contact.state !== 'open') throw new ActionError(409, 'contact_unavailable');
    contact.state = 'closed';
    return {};
  },
  contact_block: ({ account, payload }) => {
    contactOfSender(account, payload?.id).state = 'blocked';
    return {};
  },
};
