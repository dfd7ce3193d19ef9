// Offers, saved offers and the contact inbox: the actions and the checks of their replies.
import { CommandError } from "../bridge/reason-text";
import { api } from "./api";
import { isRecord } from "./records";

export interface Perk {
  title: string;
  terms: string;
  expires_at: string;
  expired: boolean;
  redemption_code: string | null;
}

export interface Offer {
  valid_until: string;
  campaign_id: string;
  offer_version: string | number;
  headline: string;
  description: string;
  image_url: string | null;
  partnership: boolean;
  website: string | null;
  perk: Perk | null;
  saved: boolean;
}

export interface SavedOffer {
  campaign_id: string;
  placement_id: string;
  headline: string;
}

export interface Contact {
  id: string;
  headline: string;
  role: "advertiser" | "recipient";
  created_at: string;
  request_kind: string;
  reply_kind: string | null;
  state: string;
  available: boolean;
}

export interface Page<T> {
  items: T[];
  next_offset: number | null;
}

export const REQUEST_KINDS = [
  ["information", "I would like more information"],
  ["pricing", "I am interested in pricing"],
  ["availability", "Is this offer still available?"],
] as const;

export const REPLY_KINDS = [
  ["received", "Thank you. Your interest has been received."],
  ["available", "This offer is currently available."],
  ["unavailable", "This offer is currently unavailable."],
] as const;

export type RequestKind = (typeof REQUEST_KINDS)[number][0];
export type ReplyKind = (typeof REPLY_KINDS)[number][0];

const unreadable = (what: string) => new CommandError(`The ${what} could not be read. Retry in a moment.`);
const text = (value: unknown): value is string => typeof value === "string";
const optionalText = (value: unknown) => (text(value) ? value : null);

function readPerk(value: unknown): Perk | null {
  if (!isRecord(value)) return null;
  return {
    title: text(value.title) ? value.title : "",
    terms: text(value.terms) ? value.terms : "",
    expires_at: text(value.expires_at) ? value.expires_at : "",
    expired: value.expired === true,
    redemption_code: optionalText(value.redemption_code),
  };
}

export function readOffer(reply: unknown): Offer {
  const version = isRecord(reply) ? reply.offer_version : undefined;
  if (!isRecord(reply) || !text(reply.campaign_id) || !(text(version) || typeof version === "number")) {
    throw unreadable("offer");
  }
  return {
    valid_until: text(reply.valid_until) ? reply.valid_until : "",
    campaign_id: reply.campaign_id,
    offer_version: version,
    headline: text(reply.headline) ? reply.headline : "",
    description: text(reply.description) ? reply.description : "",
    image_url: optionalText(reply.image_url),
    partnership: reply.partnership === true,
    website: optionalText(reply.website),
    perk: readPerk(reply.perk),
    saved: reply.saved === true,
  };
}

function readPage<T>(reply: unknown, readItem: (item: Record<string, unknown>) => T | null, what: string): Page<T> {
  const next = isRecord(reply) ? reply.next_offset : undefined;
  const nextReadable = next === null || next === undefined || (Number.isSafeInteger(next) && (next as number) > 0);
  if (!isRecord(reply) || !Array.isArray(reply.items) || !nextReadable) throw unreadable(what);
  const items = reply.items.map((item) => (isRecord(item) ? readItem(item) : null));
  if (items.some((item) => item === null)) throw unreadable(what);
  return { items: items as T[], next_offset: (next as number | undefined) ?? null };
}

function readSavedOffer(item: Record<string, unknown>): SavedOffer | null {
  if (!text(item.campaign_id) || !text(item.placement_id)) return null;
  return { campaign_id: item.campaign_id, placement_id: item.placement_id, headline: text(item.headline) ? item.headline : "" };
}

function readContact(item: Record<string, unknown>): Contact | null {
  if (!text(item.id) || (item.role !== "advertiser" && item.role !== "recipient")) return null;
  return {
    id: item.id,
    headline: text(item.headline) ? item.headline : "",
    role: item.role,
    created_at: text(item.created_at) ? item.created_at : "",
    request_kind: text(item.request_kind) ? item.request_kind : "",
    reply_kind: optionalText(item.reply_kind),
    state: text(item.state) ? item.state : "",
    available: item.available === true,
  };
}

export const openOffer = async (placementId: string) => readOffer(await api("offer_open", { placement_id: placementId }));

export interface OfferKey {
  placement_id: string;
  campaign_id: string;
  offer_version: string | number;
  kind: RequestKind;
}

export const saveOffer = (key: OfferKey) => api("offer_save", { ...key });
export const unsaveOffer = (key: OfferKey) => api("offer_unsave", { ...key });

/** The conversation's state after the request. */
export async function createContact(key: OfferKey): Promise<string> {
  const reply = await api("contact_create", { ...key });
  return isRecord(reply) && text(reply.state) ? reply.state : "";
}

export const removeSavedOffer = (campaignId: string) => api("offer_unsave", { campaign_id: campaignId });
export const replyToContact = (id: string, kind: ReplyKind) => api("contact_reply", { id, kind });
export const closeContact = (id: string) => api("contact_close", { id });
export const blockContact = (id: string) => api("contact_block", { id });

export const readSavedOfferPage = (reply: unknown) => readPage(reply, readSavedOffer, "saved offers");
export const readContactPage = (reply: unknown) => readPage(reply, readContact, "contact inbox");

export const loadSavedOffers = async (offset: number) => readSavedOfferPage(await api("offers_page", { offset }));
export const loadContacts = async (offset: number) => readContactPage(await api("contacts_page", { offset }));

export interface AdReport {
  idempotency_key: string;
  subject: string;
  message: string;
  placement_id: string;
}

export const reportAd = (report: AdReport) => api("support_create", { ...report, category: "ad_report" });
