// The sign-in sessions of the account and "Sign out other sessions", each reply checked before the
// section reads it.
import { CommandError } from "../../bridge/reason-text";
import { api } from "../../client/api";
import { codePoints, isRecord } from "../../client/records";

export interface SessionItem {
  id: string;
  current: boolean;
  label: string;
  created_at: string | null;
  updated_at: string | null;
  expires_at: string | null;
}

export interface SessionList {
  current_session_id: string;
  items: SessionItem[];
  total: number;
  more: boolean;
}

export const SESSIONS_UNREADABLE = "The session list could not be read. Use Check sessions to retry.";

/** The most sessions one reply lists. */
export const SESSION_PAGE = 50;

const UUID = /^[0-9a-f]{8}-[0-9a-f]{4}-[1-8][0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/;
const TIME = /^(\d{4})-(\d{2})-(\d{2})T(\d{2}):(\d{2}):(\d{2})(\.\d+)?(Z|[+-](\d{2}):(\d{2}))$/;
const CONTROL = /[\u0000-\u001f\u007f]/;

const isUuid = (value: unknown): value is string => typeof value === "string" && UUID.test(value);

function isLabel(value: unknown): value is string {
  return typeof value === "string" && value !== "" && codePoints(value) <= 80 && !CONTROL.test(value);
}

/** A time text naming a real calendar time, with its zone; null stands for unknown. */
export function isSessionTime(value: unknown): value is string | null {
  if (value === null) return true;
  if (typeof value !== "string" || value.length > 40) return false;
  const match = TIME.exec(value);
  if (!match) return false;
  const [year, month, day, hour, minute, second] = match.slice(1, 7).map(Number);
  if (match[9] !== undefined && (Number(match[9]) > 23 || Number(match[10]) > 59)) return false;
  const date = new Date(Date.UTC(year, month - 1, day, hour, minute, second));
  return (
    date.getUTCFullYear() === year &&
    date.getUTCMonth() === month - 1 &&
    date.getUTCDate() === day &&
    date.getUTCHours() === hour &&
    date.getUTCMinutes() === minute &&
    date.getUTCSeconds() === second &&
    !Number.isNaN(Date.parse(value))
  );
}

function readItem(value: unknown): SessionItem | null {
  if (
    !isRecord(value) ||
    !isUuid(value.id) ||
    typeof value.current !== "boolean" ||
    !isLabel(value.label) ||
    !isSessionTime(value.created_at) ||
    !isSessionTime(value.updated_at) ||
    !isSessionTime(value.expires_at)
  ) {
    return null;
  }
  return {
    id: value.id,
    current: value.current,
    label: value.label,
    created_at: value.created_at,
    updated_at: value.updated_at,
    expires_at: value.expires_at,
  };
}

export function readSessionList(reply: unknown): SessionList {
  const fail = () => new CommandError(SESSIONS_UNREADABLE);
  if (!isRecord(reply) || !isUuid(reply.current_session_id) || !Array.isArray(reply.items)) throw fail();
  const { current_session_id: currentId, total, more } = reply;
  if (reply.items.length < 1 || reply.items.length > SESSION_PAGE) throw fail();
  const items = reply.items.map(readItem);
  if (items.some((item) => item === null)) throw fail();
  const listed = items as SessionItem[];
  if (new Set(listed.map((item) => item.id)).size !== listed.length) throw fail();
  const current = listed.filter((item) => item.current);
  if (current.length !== 1 || listed[0] !== current[0] || current[0].id !== currentId) throw fail();
  if (typeof more !== "boolean" || !Number.isSafeInteger(total) || (total as number) < listed.length) throw fail();
  const count = total as number;
  if (more !== count > SESSION_PAGE || (more && listed.length !== SESSION_PAGE) || (!more && count !== listed.length)) {
    throw fail();
  }
  return { current_session_id: currentId, items: listed, total: count, more };
}

export async function loadSessions(): Promise<SessionList> {
  return readSessionList(await api("sessions_page"));
}

/** True when the service confirmed that every other session was ended. */
export async function signOutOthers(): Promise<boolean> {
  const reply = await api("sign_out_others");
  if (!isRecord(reply) || typeof reply.confirmed !== "boolean") throw new CommandError(SESSIONS_UNREADABLE);
  return reply.confirmed;
}

/** "The oldest N sessions are not listed…", or nothing when every session is listed. */
export function unlistedText(list: SessionList): string {
  const unlisted = list.total - list.items.length;
  if (!list.more || unlisted <= 0) return "";
  return `The oldest ${unlisted} session${unlisted === 1 ? " is" : "s are"} not listed. Signing out other sessions covers every session except this one.`;
}

export function signOutOthersQuestion(list: SessionList): { title: string; text: string } {
  const others = list.total - 1;
  const unlisted = list.total - list.items.length;
  return {
    title: `Sign out ${others} other ${others === 1 ? "session" : "sessions"}?`,
    text:
      "Every sign-in except this one is signed out" +
      (unlisted > 0 ? `, including ${unlisted} not listed above` : "") +
      ". The sign-in service applies this when it processes the request, so a sign-in created at that moment can also be affected.",
  };
}
