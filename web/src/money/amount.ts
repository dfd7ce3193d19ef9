// Euro amounts: integer micros end to end. An entry is read from its digits, never through
// floating-point arithmetic; a display formats micros in the "en-IE" euro style.

export const MICROS_PER_EURO = 1_000_000;
export const MICROS_PER_CENT = 10_000;
export const MAX_REQUEST_MICROS = 1_000_000_000;

export const AMOUNT_FORMAT_TEXT = "Enter an amount with up to two decimal places.";
export const AMOUNT_RANGE_TEXT = "Enter an amount between €0.01 and €1,000.";

/** The pattern of the amount inputs: digits, optionally "." or "," and one or two digits. */
export const AMOUNT_PATTERN = "[0-9]+([.,][0-9]{1,2})?";

const ENTRY = /^(\d{1,4})(?:[.,](\d{1,2}))?$/;

export type AmountParse = { micros: number; error?: undefined } | { micros?: undefined; error: string };

/** An amount entry as micros, or the sentence that says what is wrong with it. */
export function parseAmount(text: string): AmountParse {
  const match = ENTRY.exec(text.trim());
  if (!match) return { error: AMOUNT_FORMAT_TEXT };
  const cents = Number(match[1]) * 100 + Number((match[2] ?? "").padEnd(2, "0"));
  if (cents <= 0 || cents > MAX_REQUEST_MICROS / MICROS_PER_CENT) return { error: AMOUNT_RANGE_TEXT };
  return { micros: cents * MICROS_PER_CENT };
}

/** A request amount: a whole number of cents, above 0 and at most €1,000. */
export function isRequestAmount(value: unknown): value is number {
  return (
    Number.isSafeInteger(value) &&
    (value as number) > 0 &&
    (value as number) <= MAX_REQUEST_MICROS &&
    (value as number) % MICROS_PER_CENT === 0
  );
}

const formats = new Map<number, Intl.NumberFormat>();

/** Micros as euros with two decimals, or as many as the place asks for. */
export function money(micros: number, decimals = 2): string {
  let format = formats.get(decimals);
  if (!format) {
    format = new Intl.NumberFormat("en-IE", {
      style: "currency",
      currency: "EUR",
      minimumFractionDigits: decimals,
      maximumFractionDigits: decimals,
    });
    formats.set(decimals, format);
  }
  return format.format(micros / MICROS_PER_EURO);
}

/** A launch-credit amount: no decimals for whole euros ("€50"), else two ("€12.50"). */
export function creditMoney(micros: number): string {
  return money(micros, micros % MICROS_PER_EURO === 0 ? 0 : 2);
}

/** The amount as an entry text with two decimals ("5.00"), exact from the integer. */
export function amountEntry(micros: number): string {
  const cents = Math.round(micros / MICROS_PER_CENT);
  return `${Math.floor(cents / 100)}.${String(cents % 100).padStart(2, "0")}`;
}
