// Withdrawals, budgets and refunds driven as a person drives them, in one or two tabs of a
// browser against the in-process stand-in, by generated sequences of up to 15 steps; after every
// step the named properties of sequences/properties.ts must hold. Parts 3 and 4 of six: the
// three files run side by side.
import { generatedMoneyTests } from "./sequences/generated-tests";

generatedMoneyTests([2, 3]);
