// The creative check, run before a campaign is created or edited: the first rule that fails gives
// the message, and what passes is the creative as the backend receives it.
import { codePoints, isRecord } from "../../client/records";

export const PERK_KINDS = ["discount", "extended_trial", "exclusive_offer"] as const;
export type PerkKind = (typeof PERK_KINDS)[number];

export interface CheckedPerk {
  kind: PerkKind;
  title: string;
  terms: string;
  expires_at: string;
  redemption_code: string | null;
}

export interface CheckedCreative {
  headline: string;
  offer_description: string;
  offer_perk?: CheckedPerk | null;
  destination_url: string;
  background: string;
  image_fit: "contain" | "cover";
  asset_id: string | null;
  category_id?: string;
}

export class CreativeError extends Error {}

const CONTROL = /[\u0000-\u001f\u007f]/u;
const CONTROL_BUT_BREAKS = /[\u0000-\u0008\u000b\u000c\u000e-\u001f\u007f]/u;
const BIDI = /[\u202a-\u202e\u2066-\u2069]/u;
const LINE_BREAK = /[\n\r\u0085\u2028\u2029]/u;
const COLOUR = /^#[0-9a-f]{6}$/i;
const CATEGORY = /^[a-z][a-z_]{0,39}$/;
const EXPIRY = /^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}\.\d{3}Z$/;
const CODE = /^[A-Za-z0-9 _-]+$/;
const UUID = /^[0-9a-f]{8}-[0-9a-f]{4}-[1-8][0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/i;
const UNSAFE_URL_CHARACTER = /[\s\\\u0000-\u001f\u007f]/u;
const DOTTED_DIGITS = /^[0-9.]+$/;
const PRIVATE_LABELS = new Set(["localhost", "local", "internal", "test", "invalid", "onion", "home", "lan"]);
const MAX_URL = 2048;

export const HEADLINE_MESSAGE = "Use a single headline of up to 40 characters.";
export const PUBLIC_WEBSITE_MESSAGE = "Use a public HTTPS website.";

const GRAPHEMES = new Intl.Segmenter(undefined, { granularity: "grapheme" });
export const HEADLINE_LIMIT = 40;

/**
 * The headline as the field keeps it: at most 40 code points (what the backend counts), ending at
 * the last whole grapheme cluster within them, so that no emoji or accented letter is split.
 */
export function headlineCut(text: string): string {
  let kept = "";
  let count = 0;
  for (const { segment } of GRAPHEMES.segment(text)) {
    count += codePoints(segment);
    if (count > HEADLINE_LIMIT) break;
    kept += segment;
  }
  return kept;
}

function fail(message: string): never {
  throw new CreativeError(message);
}

function checkHeadline(value: unknown): string {
  if (typeof value !== "string" || value.length < 1 || value.length > 80) fail("Invalid text.");
  const trimmed = value.trim();
  if (trimmed === "" || codePoints(trimmed) > HEADLINE_LIMIT || LINE_BREAK.test(value) || CONTROL.test(value) || BIDI.test(value)) {
    fail(HEADLINE_MESSAGE);
  }
  return trimmed;
}

function checkDescription(value: unknown): string {
  const text = value ?? "";
  if (typeof text !== "string" || codePoints(text) > 1200 || CONTROL_BUT_BREAKS.test(text) || BIDI.test(text)) {
    fail("Use an offer description of up to 1,200 characters.");
  }
  return text.trim();
}

/** Trimmed, non-empty, at most `limit` code points, and no control or bidirectional character. */
function plainText(value: unknown, limit: number, message: string): string {
  if (typeof value !== "string") fail(message);
  const trimmed = value.trim();
  if (trimmed === "" || codePoints(trimmed) > limit || CONTROL.test(trimmed) || BIDI.test(trimmed) || LINE_BREAK.test(trimmed)) {
    fail(message);
  }
  return trimmed;
}

function checkPerk(value: unknown): CheckedPerk | null {
  if (value === null) return null;
  if (!isRecord(value)) fail("Expected an object.");
  const kind = value.kind;
  if (!PERK_KINDS.includes(kind as PerkKind)) fail("Choose a sponsor benefit type.");
  const expires = value.expires_at;
  if (typeof expires !== "string" || !EXPIRY.test(expires) || !printsBack(expires)) {
    fail("Choose a valid expiry for this sponsor benefit.");
  }
  const codeMessage = "Use letters, numbers, spaces, dashes or underscores in the code.";
  const rawCode = value.redemption_code;
  const code = rawCode === null || rawCode === undefined || rawCode === "" ? null : plainText(rawCode, 64, codeMessage);
  if (code !== null && !CODE.test(code)) fail(codeMessage);
  const perkMessage = "Use plain text for your sponsor benefit and its terms.";
  const title = plainText(value.title, 80, perkMessage);
  const terms = plainText(value.terms, 600, perkMessage);
  return { kind: kind as PerkKind, title, terms, expires_at: expires, redemption_code: code };
}

function printsBack(time: string): boolean {
  const parsed = new Date(time);
  return !Number.isNaN(parsed.getTime()) && parsed.toISOString() === time;
}

function checkDestination(value: unknown): string {
  if (typeof value !== "string" || value.length < 1 || value.length > MAX_URL) fail("Invalid text.");
  if (UNSAFE_URL_CHARACTER.test(value)) fail("Invalid destination.");
  let url: URL;
  try {
    url = new URL(value);
  } catch {
    fail("Invalid destination.");
  }
  const host = url.hostname.toLowerCase().replace(/\.$/, "");
  const lastLabel = host.slice(host.lastIndexOf(".") + 1);
  if (
    url.protocol !== "https:" ||
    url.username !== "" ||
    url.password !== "" ||
    (url.port !== "" && url.port !== "443") ||
    !host.includes(".") ||
    // A second trailing dot leaves an empty last label, which would slip past the label check.
    host.endsWith(".") ||
    host.includes(":") ||
    host.includes("[") ||
    DOTTED_DIGITS.test(host) ||
    PRIVATE_LABELS.has(lastLabel)
  ) {
    fail(PUBLIC_WEBSITE_MESSAGE);
  }
  url.hostname = host;
  if (url.href.length > MAX_URL) fail("Invalid destination.");
  return url.href;
}

function checkAsset(value: unknown): string | null {
  if (value === undefined || value === null) return null;
  if (typeof value !== "string" || value.length !== 36 || !UUID.test(value)) fail("Invalid identifier.");
  return value;
}

/** The checked creative, or a `CreativeError` with the message of the first rule that fails. */
export function checkCreative(input: unknown): CheckedCreative {
  if (!isRecord(input)) fail("Expected an object.");
  const headline = checkHeadline(input.headline);
  const offer_description = checkDescription(input.offer_description);
  const background = input.background ?? "#18252b";
  if (typeof background !== "string" || !COLOUR.test(background)) fail("Invalid background color.");
  const fit = input.image_fit;
  if (fit !== undefined && fit !== "contain" && fit !== "cover") fail("Invalid image fit.");
  const category = input.category_id;
  if (category !== undefined && (typeof category !== "string" || !CATEGORY.test(category))) fail("Choose an ad category.");
  const perk = input.offer_perk === undefined ? undefined : checkPerk(input.offer_perk);
  const destination_url = checkDestination(input.destination_url);
  const asset_id = checkAsset(input.asset_id);
  return {
    headline,
    offer_description,
    ...(perk !== undefined && { offer_perk: perk }),
    destination_url,
    background,
    image_fit: fit ?? "contain",
    asset_id,
    ...(category !== undefined && { category_id: category }),
  };
}
