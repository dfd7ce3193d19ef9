// The authenticator app of the scenarios: codes made from the setup key the page shows, on the
// stand-in's clock, and typed into the page's code field; and what the scenarios read of the
// account's authenticators, on the page and as another client of the account.
import assert from 'node:assert/strict';
import { base32Decode, kStepSeconds, totpCode } from '../backend/totp.mjs';
import { untilText } from './page.mjs';
import { until } from './processes.mjs';

// The code the authenticator app shows now, on the stand-in's clock.
export async function currentCode(standIn, setupKey) {
  const { now } = await standIn.control('POST', 'clock', {});
  return totpCode(base32Decode(setupKey), now);
}

// A mistyped code: none of the codes the stand-in accepts now.
export async function wrongCode(standIn, setupKey) {
  const { now } = await standIn.control('POST', 'clock', {});
  const accepted = [-1, 0, 1]
    .map((step) => totpCode(base32Decode(setupKey), now + step * kStepSeconds));
  let code = 0;
  while (accepted.includes(String(code).padStart(6, '0'))) code += 1;
  return String(code).padStart(6, '0');
}

// Types the code into the page's code field as a paste would.
export function enterCode(session, code) {
  return session.execute(`
    const field = document.querySelector('input[autocomplete="one-time-code"]');
    const set = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set;
    set.call(field, arguments[0]);
    field.dispatchEvent(new Event('input', { bubbles: true }));`, code);
}

// A code field that takes a code: shown, enabled and empty, under its countdown.
export async function untilField(session) {
  await untilText(session, 'This code request is valid for');
  await until('an empty code field', () => session.execute(`
    const field = document.querySelector('input[autocomplete="one-time-code"]');
    return field !== null && !field.disabled && field.value === '';`).catch(() => false));
}

// The setup key of the enrolment on screen.
export function shownSetupKey(session) {
  return session.execute('return document.querySelector(".security-setup-key").textContent');
}

// A backend route as another client of the account would call it.
export async function asOtherClient(standIn, method, path, token, body) {
  const reply = await standIn.request(method, path, body, { authorization: `Bearer ${token}`, apikey: standIn.key });
  assert.ok(reply.status < 300, `${method} ${path}: ${reply.status} ${JSON.stringify(reply.body)}`);
  return reply.body;
}

// The names in one of the Security section's lists ("Authenticators", "Unfinished setups"), each
// with its badge.
export function listedFactors(session, label) {
  return session.execute(`
    return [...document.querySelectorAll('[aria-label="${label}"] li')].map((row) =>
      [...row.children].filter((child) => child.tagName !== 'BUTTON').map((child) => child.textContent).join(': '));`);
}
