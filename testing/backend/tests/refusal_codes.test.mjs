// Every refusal an action can answer is one the workspace turns into a sentence (its error map),
// one of the service's codes the workspace handles itself, or a sentence that reads as it
// stands: a page shows any other text unchanged, so a person would read a bare code.
import assert from 'node:assert/strict';
import { readdirSync, readFileSync } from 'node:fs';
import { test } from 'node:test';
import { fileURLToPath } from 'node:url';

const kBackend = fileURLToPath(new URL('..', import.meta.url));
const kErrorMap = fileURLToPath(new URL('../../../web/src/messages/error-map.ts', import.meta.url));

// The service's codes outside the error map that the workspace acts on.
const kHandledCodes = new Set(['checkout_expired']);
// Refusals of requests no page sends: malformed ones, and a test credit for a live account.
const kMalformed = new Set(['invalid_request', 'invalid_cursor', 'invalid_destination',
  'asset_invalid', 'invalid_action']);
// The community panel answers every failure with its own notice; these never reach a person.
const kCommunityCodes = new Set(['referral_invalid', 'referral_already_accepted']);

function errorMapKeys() {
  const text = readFileSync(kErrorMap, 'utf8');
  return new Set([...text.matchAll(/^\s+(?:"([^"]+)"|(\w+)):/gm)].map((m) => m[1] ?? m[2]));
}

// Routes that are not the action route: the authentication service's, whose refusals the
// native side reads by status and code, the storage and update files, and the test controls.
const kOtherRoutes = new Set(['auth.mjs', 'control.mjs', 'factors.mjs', 'google.mjs',
  'storage.mjs', 'updates.mjs']);

// The literal codes and sentences of the action routes' refusals:
// refuse(code[, status]), refuse(status, code), new ActionError(status, code), {error: code}.
function refusals() {
  const files = ['money_store.mjs', ...readdirSync(`${kBackend}/routes`)
    .filter((f) => !kOtherRoutes.has(f)).map((f) => `routes/${f}`)];
  const literal = String.raw`'((?:[^'\\]|\\.)*)'`;
  const calls = new RegExp(String.raw`(?:\brefuse|new ActionError)\(\s*(?:\d{3}\s*,\s*)?` +
    literal + String.raw`|body: \{ error: ` + literal, 'g');
  const found = new Map(); // text -> file
  for (const file of files) {
    const source = readFileSync(`${kBackend}/${file}`, 'utf8');
    for (const m of source.matchAll(calls)) found.set(m[1] ?? m[2], file);
  }
  return found;
}

test('every action refusal is mapped, handled, a sentence or a malformed request', () => {
  const mapped = errorMapKeys();
  assert.ok(mapped.has('campaign_not_found') && mapped.has('Preview expired.'), 'error map read');
  const found = refusals();
  assert.ok(found.has('insufficient_available_balance') && found.has('invalid_request'),
    'refusals read');
  const sentence = /^[A-Z][^_]*[.]$/;
  const unknown = [...found].filter(([text]) => !mapped.has(text) && !kHandledCodes.has(text) &&
    !kMalformed.has(text) && !kCommunityCodes.has(text) && !sentence.test(text));
  assert.deepEqual(unknown, [], 'refusals a person would read as bare codes');
});
