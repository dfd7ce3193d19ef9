// The development run's store (server.mjs --seed, or POST /__control/seed): one signed-up
// test-mode account with earnings on the way, which every Google sign-in through the stand-in
// signs in, and the current Terms, which it accepted a month ago. Its launch credit is still
// to be claimed; it finished the quick setup with two interests and saved two discoveries. It has
// two saved offers, a request it sent, and an archived campaign of its own, shown to a
// neighbour who asked about it. Its displays are recorded in the ledger as any others are, so
// its campaign figures, reports, earnings and export agree. Tests start from an empty store
// instead and seed what they need.
import { randomUUID } from 'node:crypto';
import { isoTime, nowSeconds } from './clock.mjs';
import { standInCampaigns } from './creatives.mjs';
import { scriptAccount } from './routes/account.mjs';
import { campaignActions, reviewCampaign, setAccounting } from './routes/campaigns.mjs';
import { addDisplays } from './routes/displays.mjs';
import { setDefaultSignIn } from './routes/google.mjs';
import { scriptGrowth } from './routes/growth.mjs';
import { notePlacement, recordContact, recordSaved, scriptOffer } from './routes/offers.mjs';
import { recordAcceptance, scriptPolicy } from './routes/policy.mjs';
import { ensureAccount } from './tokens.mjs';

export const kSeededAccount = {
  user_id: '6f1c2a9e-3b7d-4e5a-9c21-8d4f0b7e6a13',
  email: 'sam.rivera@example.test',
};
const kSeededPolicyVersion = '2026-11-01';

function seedOffers(userId) {
  const day = 24 * 3600;
  const bikes = scriptOffer({ headline: 'Bike repairs while you work',
    description: 'Drop your bike off in the morning.\nCollect it tuned up by five.',
    perk: { title: 'First service at half price', terms: 'One service per person.',
      expires_at: isoTime(nowSeconds() + 14 * day), redemption_code: 'SPOKE50' } });
  const lessons = scriptOffer({ headline: 'Language lessons over lunch', partnership: true,
    website: 'lunchlessons.example.test' });
  recordSaved(userId, lessons.placement_id);
  recordSaved(userId, bikes.placement_id);
  const coffee = randomUUID();
  notePlacement(coffee, standInCampaigns[0].id);
  recordContact(userId, coffee, { request_kind: 'availability', reply_kind: 'available',
    created_at: isoTime(nowSeconds() - 3 * day) });
}

// The account's own campaign, approved and funded with 20 euros, shown to a neighbour five
// times over the last week and then archived; the neighbour asked about its pricing.
function seedCampaign(userId) {
  const account = { id: userId };
  const { id } = campaignActions.create_campaign({ account, payload: {
    idempotency_key: randomUUID(), headline: 'Hand-thrown mugs from our studio',
    offer_description: 'Stoneware mugs, glazed and fired in small batches.',
    destination_url: 'https://mugs.example.com/', background: '#5B3A29', category_id: 'design' } });
  const { campaigns: [approved] } = reviewCampaign({ id, status: 'approved' });
  setAccounting({ id, funded_micros: 20_000_000 });
  const neighbour = ensureAccount({ email: 'alex.moreau@example.test' });
  addDisplays({ displays: [1, 2, 2, 4, 6].map((daysAgo) =>
    ({ recipient: neighbour, campaign_id: id, days_ago: daysAgo })) });
  campaignActions.campaign_archive({ account, payload: { id, revision: approved.revision, archived: true } });
  const asked = randomUUID();
  notePlacement(asked, id);
  recordContact(neighbour, asked, { request_kind: 'pricing', created_at: isoTime(nowSeconds() - 24 * 3600) });
}

// A fortnight of displays received on this computer.
function seedDisplays(userId) {
  addDisplays({ displays: Array.from({ length: 14 }, (_, day) => day).flatMap((daysAgo) =>
    Array.from({ length: (daysAgo * 7) % 5 }, (_, turn) => ({
      recipient: userId, days_ago: daysAgo, mode: turn % 2 === 0 ? 'menu' : 'card',
      campaign_id: standInCampaigns[turn % standInCampaigns.length].id,
      campaign_label: standInCampaigns[turn % standInCampaigns.length].headline,
      category_id: 'food', category_label: 'Food and drink', device_label: 'My Mac', clicked: turn === 0 ? 1 : 0 }))) });
}

// Gives the seeded account {user_id, email}. Its balances beyond the recorded earnings (the
// pending ones are those of the last week's displays) stand for earlier months.
export function seed() {
  ensureAccount(kSeededAccount);
  setDefaultSignIn(kSeededAccount);
  scriptAccount({
    user_id: kSeededAccount.user_id,
    summary: {
      available_micros: 12_480_000,
      paid_micros: 20_000_000,
      payout_review_approved: true,
    },
  });
  scriptGrowth({
    user_id: kSeededAccount.user_id,
    profile: { role: 'recipient', interest_category_ids: ['food', 'design'], onboarding_completed_version: 1 },
    discoveries: [
      { placement_id: 'b3e1c9a2-5f4d-4c8b-9a7e-1d2f3c4b5a60', campaign_id: 'c-roastery',
        headline: 'Small-batch coffee, roasted this week', category_label: 'Food and drink',
        matches_interest: true },
      { placement_id: 'c4f2d0b3-6a5e-4d9c-8b8f-2e3a4d5c6b71', campaign_id: 'c-atlas',
        headline: 'A pocket atlas for slow travel', category_label: 'Travel', matches_interest: false },
    ],
  });
  scriptPolicy({ version: kSeededPolicyVersion });
  recordAcceptance(kSeededAccount.user_id, kSeededPolicyVersion, nowSeconds() - 30 * 24 * 3600);
  seedOffers(kSeededAccount.user_id);
  seedCampaign(kSeededAccount.user_id);
  seedDisplays(kSeededAccount.user_id);
  return { ...kSeededAccount };
}
