// Collects the account's records collection by collection, page by page, and assembles the
// "orvane-account-v1" document. Every page must be the signed-in account's; a cursor that comes
// back within one collection would loop for ever, so it stops the export; the totals are capped
// so that a runaway account cannot exhaust the page's memory, and the document's length is held
// to what the native side saves.
import { CommandError } from "../bridge/reason-text";
import { isRecord } from "../client/records";
import { LIST_ENDS, listedBytes, utf8Bytes } from "./document-bytes";

export const COLLECTIONS = [
  "saved_offers",
  "offer_contacts",
  "profile",
  "campaigns",
  "devices",
  "displays",
  "earnings",
  "withdrawals",
  "funding",
  "refunds",
  "support",
  "assets",
  "stripe_account",
  "whop_account",
  "ledger",
  "policy_acceptances",
  "factor_trust",
] as const;

export type Collection = (typeof COLLECTIONS)[number];

export const MAX_ITEMS = 100_000;
export const MAX_BYTES = 15_000_000;
/** The longest document text, in UTF-8 bytes, that the native side saves. */
export const MAX_DOCUMENT_BYTES = 25_000_000;

export const ACCOUNT_CHANGED = "Account changed. Restart the export.";
export const TOO_LARGE = "This account needs a larger export. Submit a support request for assistance.";
export const PAGINATION_STOPPED = "Export pagination stopped. Please retry.";

export const EXPORT_NOTE =
  "Account records collected over this interval. Images and provider-held bank or identity documents are not included. Contact support for additional data requests.";

export interface ExportDocument {
  format: "orvane-account-v1";
  user_id: string;
  email: unknown;
  collected_from: string;
  collected_until: string;
  note: string;
  data: Record<Collection, unknown[]>;
}

export interface CollectInputs {
  userId: string;
  /** Whether the export is still wanted; asked before and after every page. */
  wanted(): boolean;
  progress(text: string): void;
  /** One `account_export` request. */
  fetchPage(collection: Collection, cursor: string | null): Promise<unknown>;
  now(): number;
}

export const progressText = (collection: Collection) => `Collecting ${collection.replaceAll("_", " ")}…`;

/** The document, or null when the export stopped being wanted. */
export async function collectAccountExport({ userId, wanted, progress, fetchPage, now }: CollectInputs): Promise<ExportDocument | null> {
  const started = now();
  let finished = started;
  let email: unknown = null;
  let items = 0;
  let bytes = 0;
  // What the finished collections' lists add to the document with empty ones.
  let listsBytes = 0;
  const data = {} as Record<Collection, unknown[]>;
  for (const collection of COLLECTIONS) {
    const list: unknown[] = [];
    let listed = 0;
    const seen = new Set<string>();
    let cursor: string | null = null;
    do {
      if (!wanted()) return null;
      progress(progressText(collection));
      const reply = await fetchPage(collection, cursor);
      if (!wanted()) return null;
      finished = now();
      if (!isRecord(reply) || reply.user_id !== userId || !Array.isArray(reply.items)) throw new CommandError(ACCOUNT_CHANGED);
      email = reply.email ?? null;
      items += reply.items.length;
      bytes += utf8Bytes(JSON.stringify(reply.items));
      listed += listedBytes(reply.items);
      const documentBytes =
        utf8Bytes(documentText(exportDocument(userId, email, started, finished, EMPTY_DATA))) + listsBytes + (listed > 0 ? listed + LIST_ENDS : 0);
      if (items > MAX_ITEMS || bytes > MAX_BYTES || documentBytes > MAX_DOCUMENT_BYTES) throw new CommandError(TOO_LARGE);
      list.push(...reply.items);
      const next = reply.next_cursor;
      cursor = typeof next === "string" && next !== "" ? next : null;
      if (cursor !== null) {
        if (seen.has(cursor)) throw new CommandError(PAGINATION_STOPPED);
        seen.add(cursor);
      }
    } while (cursor !== null);
    data[collection] = list;
    if (listed > 0) listsBytes += listed + LIST_ENDS;
  }
  if (!wanted()) return null;
  return exportDocument(userId, email, started, finished, data);
}

const EMPTY_DATA = Object.fromEntries(COLLECTIONS.map((collection) => [collection, []])) as unknown as Record<Collection, unknown[]>;

function exportDocument(userId: string, email: unknown, started: number, finished: number, data: Record<Collection, unknown[]>): ExportDocument {
  return {
    format: "orvane-account-v1",
    user_id: userId,
    email,
    collected_from: new Date(started).toISOString(),
    collected_until: new Date(finished).toISOString(),
    note: EXPORT_NOTE,
    data,
  };
}

/** The document's text: its members in their order, indented by two spaces. */
export const documentText = (document: ExportDocument) => JSON.stringify(document, null, 2);
