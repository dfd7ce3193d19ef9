// The request log: one entry per request to a backend route (control routes are not logged),
// made when the request arrives and completed when it ends, so tests can both wait for a
// request to be in flight and count finished exchanges. Token, code, key and secret values
// never enter it.
import { nowSeconds } from './clock.mjs';

const entries = [];
const sensitive = /token|code|secret|password|verifier|key|authorization/i;

export function redact(value) {
  if (Array.isArray(value)) return value.map(redact);
  if (value && typeof value === 'object') {
    return Object.fromEntries(Object.entries(value).map(([k, v]) =>
      [k, sensitive.test(k) ? '[redacted]' : redact(v)]));
  }
  return value;
}

// { seq, at, method, route, query, apikey: "ok"|"missing"|"wrong", bearer, outcome: "pending" }
// later: status, outcome ("held" while held, "replied", "dropped", "hung", "client_closed",
// "committed_then_dropped", "truncated"), action, payload, user_id, session_id, grant_type, exchanged,
// reused, fault, session_ended (a logout ended the session), preflight (a CORS preflight: the
// method it asked for; method "OPTIONS").
export function beginEntry(fields) {
  const entry = { seq: entries.length + 1, at: nowSeconds(), ...fields, outcome: 'pending' };
  entries.push(entry);
  return entry;
}

export function readLog(route) {
  return route ? entries.filter((e) => e.route === route) : entries;
}

export function resetLog() {
  entries.length = 0;
}
