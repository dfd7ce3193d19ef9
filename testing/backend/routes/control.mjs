// /__control/: what tests use to script and read the stand-in. No client of the backend uses
// this path.
//   POST /__control/reset                    forget everything (accounts, faults, log, clock...)
//   POST /__control/session {user_id?, email?, aal?, expires_in?, factors?}
//                                            -> {user_id, session_id, access_token,
//                                                refresh_token, expires_in, expires_at, ...}
//   POST /__control/sessions {user_id, count, label?}    -> {sessions: [as above, count times]}
//                                            (routes/sessions.mjs)
//   POST /__control/session/revoke {session_id}
//   GET  /__control/sessions?user_id=ID      -> {live: [ids of the account's sessions not ended,
//                                                oldest first]}
//   POST /__control/refresh {reuse_interval_seconds: N | null}   the service's reuse interval
//                                            (tokens.mjs; none until a test sets it)
//   POST /__control/faults {route, action?, status?, body?, ...}   (see faults.mjs)
//   POST /__control/release                                       -> {released: count}
//   POST /__control/actions {action, status?, body?}               the reply of an action
//   POST /__control/actions/queue {action, status?, body?}         its next reply, once
//                                            -> {queued: replies now queued for the action}
//   POST /__control/display {completed_at_sequence?, display_lease_seconds?, lease_seconds?}
//                                            the delivery actions' replies (routes/delivery.mjs)
//   GET  /__control/displays                 -> {displays: [what the service recorded of each
//                                                placement, oldest first]} (routes/delivery.mjs)
//   POST /__control/authorize {redirect: "code"|"error"|"none", error?, error_code?, user_id?,
//                              email?}                                the next authorisation redirect
//   POST /__control/account {user_id, suspended?, summary?}        the account summary of "me"
//                                            and "account_access" (routes/account.mjs)
//   POST /__control/policy {version?, terms?, privacy?, enforced?, actions?}
//                                            publish or enforce the Terms (routes/policy.mjs)
//                                            -> {enforced, current, actions}
//   POST /__control/promo {promotion: {credit_micros, name} | null}  the launch credit offered
//   POST /__control/growth {user_id, profile?, discoveries?}  setup preferences and saved
//                                            discoveries (routes/growth.mjs)
//   POST /__control/seed                     the development run's store (seed.mjs)
//                                            -> {user_id, email}
//   POST /__control/offer {owner?, headline, description?, partnership?, website?, perk?}
//                                            a campaign's offer -> {campaign_id, placement_id}
//   POST /__control/displays {displays: [{recipient, owner?, days_ago?, ...}]}  displays recorded
//                                            in the ledger (routes/displays.mjs)
//   POST /__control/support {id, response?, state?}  answers a support request (routes/support.mjs)
//   POST /__control/export {collection, extra?, repeat_cursor?, other_account?}
//                                            one export collection's pages (routes/account_export.mjs)
//   POST /__control/checkout/paid {id?}      marks a checkout (else the newest unpaid) paid
//                                            -> the checkout (routes/funding.mjs)
//   POST /__control/withdrawal {user_id, id, state, failure_reason?}  moves a withdrawal
//                                            (routes/earnings.mjs)
//   POST /__control/payout/return {user_id}  the Stripe Connect page's return: the set-up's
//                                            payout account, being checked (routes/earnings.mjs)
//   POST /__control/campaign/review {id | user_id, status: "approved"|"rejected", message?}
//   POST /__control/campaign/accounting {id, funded_micros?, spent_micros?, ...}
//   POST /__control/campaign/stop {id}
//                                            a campaign's review, figures and stop by the
//                                            service (routes/campaigns.mjs)
//   POST /__control/clock {now?: seconds, advance?: seconds}      -> {now}
//   POST /__control/factors, GET /__control/factors/code          (see routes/factors.mjs)
//   POST /__control/security {...}    the security status reply (routes/security_status.mjs)
//   GET  /__control/log[?route=/auth/v1/token]                    -> {entries: [...]}
//   POST /__control/storage/creatives/<path>[?content_length=none|N] (raw bytes)
//                                            -> {stored: byte count}   (framing: storage.mjs)
//   POST /__control/storage/sign {path, expires_in?}  a signed address of creatives/<path>,
//                                            as "reserve" hands them out -> {url}
//   POST /__control/updates/...              the update manifest and packages (updates.mjs)
import { resetClock, setClock } from '../clock.mjs';
import { signedCreativePath } from '../creatives.mjs';
import { queueFault, resetFaults } from '../faults.mjs';
import { resetLedger } from '../ledger.mjs';
import { readLog, resetLog } from '../log.mjs';
import { seed } from '../seed.mjs';
import { createSession, liveSessions, resetTokens, revokeSession, setRefreshRules } from '../tokens.mjs';
import { resetAccounts, scriptAccount } from './account.mjs';
import { resetExport, scriptExport } from './account_export.mjs';
import { resetCampaigns, reviewCampaign, setAccounting, stopCampaign } from './campaigns.mjs';
import { queueActionReply, resetActions, setActionReply } from './actions.mjs';
import { displayRecords, resetDelivery, scriptDisplay } from './delivery.mjs';
import { resetDevices } from './devices.mjs';
import { addDisplays, resetDisplays } from './displays.mjs';
import { resetEarnings, returnFromConnect, scriptWithdrawal } from './earnings.mjs';
import { markCheckoutPaid, resetFunding } from './funding.mjs';
import { factorControl, resetFactors } from './factors.mjs';
import { resetGoogle, scriptAuthorize } from './google.mjs';
import { resetGrowth, scriptGrowth } from './growth.mjs';
import { resetOffers, scriptOffer } from './offers.mjs';
import { resetPolicy, scriptPolicy } from './policy.mjs';
import { resetPromo, scriptPromo } from './promo.mjs';
import { createSessions } from './sessions.mjs';
import { answerSupport, resetSupport } from './support.mjs';
import { putCreative, resetStorage } from './storage.mjs';
import { resetSecurityStatus, scriptSecurityStatus } from './security_status.mjs';
import { resetTrust } from './trust.mjs';
import { resetUpdates, updatesControl } from './updates.mjs';

export const controlPrefix = '/__control/';

export function control({ method, path, query, raw, json }, { dropHung, releaseHeld, origin }) {
  const route = path.slice(controlPrefix.length);
  const ok = (body) => ({ status: 200, body });
  if (method === 'POST' && route === 'reset') {
    resetClock();
    resetFaults();
    resetLog();
    resetTokens();
    resetActions();
    resetDelivery();
    resetDevices();
    resetStorage();
    resetGoogle();
    resetAccounts();
    resetPolicy();
    resetPromo();
    resetOffers();
    resetFactors();
    resetSecurityStatus();
    resetTrust();
    resetUpdates();
    resetGrowth();
    resetDisplays();
    resetLedger();
    resetSupport();
    resetExport();
    resetFunding();
    resetEarnings();
    resetCampaigns();
    dropHung();
    releaseHeld();
    return ok({ reset: true });
  }
  if (method === 'POST' && route === 'session') return ok(createSession(json ?? {}));
  if (method === 'POST' && route === 'sessions') return ok(createSessions(json ?? {}));
  if (method === 'POST' && route === 'session/revoke') {
    return ok({ revoked: revokeSession(json?.session_id) });
  }
  if (method === 'GET' && route === 'sessions') {
    return ok({ live: liveSessions(query.get('user_id')).map((session) => session.id) });
  }
  if (method === 'POST' && route === 'refresh') return ok(setRefreshRules(json ?? {}));
  if (method === 'POST' && route === 'faults') return ok({ queued: queueFault(json) });
  if (method === 'POST' && route === 'release') return ok({ released: releaseHeld() });
  if (method === 'POST' && route === 'actions') {
    setActionReply(json ?? {});
    return ok({ set: json.action });
  }
  if (method === 'POST' && route === 'actions/queue') {
    return ok({ queued: queueActionReply(json ?? {}) });
  }
  if (method === 'POST' && route === 'display') return ok(scriptDisplay(json ?? {}));
  if (method === 'GET' && route === 'displays') return ok({ displays: displayRecords() });
  if (method === 'POST' && route === 'authorize') return ok({ queued: scriptAuthorize(json) });
  if (method === 'POST' && route === 'account') return ok(scriptAccount(json));
  if (method === 'POST' && route === 'policy') return ok(scriptPolicy(json));
  if (method === 'POST' && route === 'promo') return ok(scriptPromo(json));
  if (method === 'POST' && route === 'growth') return ok(scriptGrowth(json));
  if (method === 'POST' && route === 'seed') return ok(seed());
  if (method === 'POST' && route === 'offer') return ok(scriptOffer(json ?? {}));
  if (method === 'POST' && route === 'displays') return ok(addDisplays(json ?? {}));
  if (method === 'POST' && route === 'support') return ok(answerSupport(json ?? {}));
  if (method === 'POST' && route === 'export') return ok(scriptExport(json ?? {}));
  if (method === 'POST' && route === 'checkout/paid') return ok(markCheckoutPaid(json ?? {}));
  if (method === 'POST' && route === 'withdrawal') return ok(scriptWithdrawal(json ?? {}));
  if (method === 'POST' && route === 'payout/return') return ok(returnFromConnect(json ?? {}));
  if (method === 'POST' && route === 'campaign/review') return ok(reviewCampaign(json ?? {}));
  if (method === 'POST' && route === 'campaign/accounting') return ok(setAccounting(json ?? {}));
  if (method === 'POST' && route === 'campaign/stop') return ok(stopCampaign(json ?? {}));
  const factors = factorControl({ method, route, query, json });
  if (factors) return ok(factors);
  if (method === 'POST' && route === 'security') return ok(scriptSecurityStatus(json));
  if (method === 'POST' && route === 'clock') return ok({ now: setClock(json ?? {}) });
  if (method === 'GET' && route === 'log') {
    return ok({ entries: readLog(query.get('route') ?? undefined) });
  }
  if (method === 'POST' && route === 'storage/sign') {
    if (typeof json?.path !== 'string') throw new Error('"path" is required');
    return ok({ url: origin + signedCreativePath(json.path, json.expires_in) });
  }
  if (method === 'POST' && route.startsWith('storage/creatives/')) {
    putCreative(route.slice('storage/creatives/'.length), raw,
      query.get('content_length') ?? undefined);
    return ok({ stored: raw.length });
  }
  return updatesControl({ method, route, query, raw, json, origin }) ??
    { status: 404, body: { error: 'unknown_control_route' } };
}
