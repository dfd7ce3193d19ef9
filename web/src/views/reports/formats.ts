// How the Reports tab writes counts and amounts.
import { money } from "../../money/amount";

const COUNT = new Intl.NumberFormat("en-GB");

export const countText = (count: number) => COUNT.format(count);

/** An amount in micros of euros, at four decimals. */
export const moneyText = (micros: number) => money(micros, 4);
