// "account_export" {collection, cursor}: the account's records one collection at a time, in
// pages of kPageSize, from what the other areas hold (saved offers, contacts, the setup profile,
// campaigns, devices, displays received, support requests); the collections without a store
// here answer an empty list. POST /__control/export scripts one collection: `extra` generated items make it
// long, `repeat_cursor` answers its second page with the first page's cursor again, and
// `other_account` answers for another account.
import { ActionError } from './action_error.mjs';
import { campaignsOf } from './campaigns.mjs';
import { deviceActions } from './devices.mjs';
import { growthActions } from './growth.mjs';
import { offerActions } from './offers.mjs';
import { displaysReceived } from './reports.mjs';
import { supportRequestsOf } from './support.mjs';

const kPageSize = 50;
const kCollections = ['saved_offers', 'offer_contacts', 'profile', 'campaigns', 'devices', 'displays',
  'earnings', 'withdrawals', 'funding', 'refunds', 'support', 'assets', 'stripe_account', 'whop_account',
  'ledger', 'policy_acceptances', 'factor_trust'];

const scripts = new Map(); // collection -> { extra, repeat_cursor, other_account }

export function resetExport() {
  scripts.clear();
}

export function scriptExport({ collection, extra = 0, repeat_cursor = false, other_account = false } = {}) {
  if (!kCollections.includes(collection)) throw new Error('"collection" must name an export collection');
  if (!Number.isSafeInteger(extra) || extra < 0 || extra > 200_000) throw new Error('"extra" must be 0 to 200000');
  scripts.set(collection, { extra, repeat_cursor: repeat_cursor === true, other_account: other_account === true });
  return { collection, ...scripts.get(collection) };
}

// Every page of an offset-paged reply of another area.
function allPages(read) {
  const items = [];
  for (let offset = 0; offset !== null && offset !== undefined;) {
    const reply = read(offset);
    items.push(...reply.items);
    offset = reply.next_offset;
  }
  return items;
}

function recordsOf(account, collection) {
  const context = { account, payload: {} };
  switch (collection) {
    case 'saved_offers':
      return allPages((offset) => offerActions.offers_page({ account, payload: { offset } }));
    case 'offer_contacts':
      return allPages((offset) => offerActions.contacts_page({ account, payload: { offset } }));
    case 'profile':
      return [growthActions.growth_profile(context)];
    case 'campaigns':
      return campaignsOf(account.id);
    case 'devices':
      return deviceActions.devices(context).items;
    case 'displays':
      return displaysReceived(account.id);
    case 'support':
      return supportRequestsOf(account.id);
    default:
      return [];
  }
}

export const exportActions = {
  account_export: ({ account, payload }) => {
    const { collection, cursor = null } = payload ?? {};
    if (!kCollections.includes(collection)) throw new ActionError(400, 'invalid_request');
    const start = cursor === null ? 0 : Number(/^o:(\d+)$/.exec(String(cursor))?.[1] ?? NaN);
    if (!Number.isSafeInteger(start)) throw new ActionError(400, 'invalid_cursor');
    const script = scripts.get(collection) ?? { extra: 0, repeat_cursor: false, other_account: false };
    const records = recordsOf(account, collection);
    const total = records.length + script.extra;
    const items = Array.from({ length: Math.max(0, Math.min(kPageSize, total - start)) }, (_, index) => {
      const at = start + index;
      return at < records.length ? records[at] : { generated: at - records.length + 1 };
    });
    const next = start + kPageSize < total ? `o:${script.repeat_cursor && start > 0 ? kPageSize : start + kPageSize}` : null;
    return { user_id: script.other_account ? '00000000-0000-4000-8000-0000000000ff' : account.id,
      email: account.email, items, next_cursor: next };
  },
};
