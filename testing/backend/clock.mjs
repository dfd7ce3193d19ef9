// The stand-in's clock in whole seconds since the epoch: the real time until a test sets it,
// then frozen where the test put it, moving only when told.
let frozenAt = null;

export function nowSeconds() {
  return frozenAt ?? Math.floor(Date.now() / 1000);
}

export function setClock({ now, advance }) {
  if (now !== undefined) frozenAt = now;
  if (advance !== undefined) frozenAt = nowSeconds() + advance;
  return nowSeconds();
}

// A time of the clock as the hosted function writes times: ISO 8601 in UTC with milliseconds.
export function isoTime(seconds) {
  return new Date(seconds * 1000).toISOString();
}

export function resetClock() {
  frozenAt = null;
}
