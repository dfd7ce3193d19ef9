// Support requests (routes/offers.mjs answers ad reports, which join the same list), the
// account deletion request and its cancellation. "support_create" takes an idempotency key:
// the same key with the same content answers the first reply, with other content 409
// "idempotency_conflict". A deletion request sets the account's `closure_requested_at`; a
// second one while it stands is 409 "support_deletion_pending". "support_page" {limit, cursor}
// lists the account's requests newest first; POST /__control/support answers one.
import { randomUUID } from 'node:crypto';
import { isoTime, nowSeconds } from '../clock.mjs';
import { scriptAccount } from './account.mjs';
import { ActionError } from './action_error.mjs';
import { adReport } from './offers.mjs';

const kCategories = new Set(['general', 'payment', 'deletion']);
const kMaxSubject = 120;
const kMaxMessage = 4_000;
const kMaxLimit = 50;

const byKey = new Map(); // idempotency key -> { content, reply }
let requests = []; // { id, user, category, subject, message, state, created_at, response }, oldest first
const deletionPending = new Set(); // user ids

export function resetSupport() {
  byKey.clear();
  requests = [];
  deletionPending.clear();
}

function record(user, { category, subject, message }, id) {
  requests.push({ id, user, category, subject, message, state: 'open', created_at: isoTime(nowSeconds()),
    response: null });
}

function create(account, payload) {
  const { idempotency_key: key, category, subject, message } = payload ?? {};
  if (category === 'ad_report') {
    const known = byKey.has(key);
    const reply = adReport(account, payload);
    if (!known) {
      byKey.set(key, { content: null, reply });
      record(account.id, payload, reply.id);
    }
    return reply;
  }
  if (!kCategories.has(category) || typeof key !== 'string' || key === '' || typeof subject !== 'string' ||
    typeof message !== 'string' || subject.trim() === '' || message.trim() === '' ||
    subject.length > kMaxSubject || message.length > kMaxMessage) {
    throw new ActionError(400, 'invalid_request');
  }
  const content = JSON.stringify([account.id, category, subject, message]);
  const earlier = byKey.get(key);
  if (earlier) {
    if (earlier.content !== content) throw new ActionError(409, 'idempotency_conflict');
    return earlier.reply;
  }
  if (category === 'deletion') {
    if (deletionPending.has(account.id)) throw new ActionError(409, 'support_deletion_pending');
    deletionPending.add(account.id);
    scriptAccount({ user_id: account.id, summary: { closure_requested_at: isoTime(nowSeconds()) } });
  }
  const reply = { id: randomUUID(), state: 'open' };
  byKey.set(key, { content, reply });
  record(account.id, payload, reply.id);
  return reply;
}

function page(account, payload) {
  const limit = payload?.limit ?? 25;
  const cursor = payload?.cursor ?? null;
  if (!Number.isSafeInteger(limit) || limit < 1 || limit > kMaxLimit ||
    (cursor !== null && typeof cursor !== 'string')) {
    throw new ActionError(400, 'invalid_request');
  }
  const mine = requests.filter((r) => r.user === account.id).reverse();
  const start = cursor === null ? 0 : mine.findIndex((r) => r.id === cursor);
  if (start < 0) throw new ActionError(400, 'invalid_cursor');
  const items = mine.slice(start, start + limit);
  const next = mine[start + limit];
  return { items: items.map(({ user, category, ...item }) => item), next_cursor: next ? next.id : null };
}

export const supportActions = {
  support_create: ({ account, payload }) => create(account, payload),
  support_page: ({ account, payload }) => page(account, payload),
  support_cancel_deletion: ({ account }) => {
    deletionPending.delete(account.id);
    scriptAccount({ user_id: account.id, summary: { closure_requested_at: null } });
    return {};
  },
};

// The requests of an account (for the export), oldest first.
export function supportRequestsOf(userId) {
  return requests.filter((r) => r.user === userId).map(({ user, ...item }) => item);
}

// { id, response?, state? }: answers a request.
export function answerSupport({ id, response, state = 'resolved' } = {}) {
  const request = requests.find((r) => r.id === id);
  if (!request) throw new Error('no such request');
  Object.assign(request, { response: response ?? request.response, state });
  return { id, state: request.state };
}
