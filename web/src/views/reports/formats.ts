// How the Reports tab writes counts and amounts.
const COUNT = new Intl.NumberFormat("en-GB");
const MONEY = new Intl.NumberFormat("en-IE", {
  style: "currency",
  currency: "EUR",
  minimumFractionDigits: 4,
  maximumFractionDigits: 4,
});

export const countText = (count: number) => COUNT.format(count);

/** An amount in micros of euros, at four decimals. */
export const moneyText = (micros: number) => MONEY.format(micros / 1_000_000);
