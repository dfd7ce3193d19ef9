import { describe, expect, it } from "vitest";
import type { AccountSummary } from "../../client/account";
import { payoutCountry } from "./payout-country";

const base: AccountSummary = { user_id: "u1", environment: "test", restricted: false, closure_requested_at: null };

describe("payout country", () => {
  it.each<[string, Partial<AccountSummary>, string, string]>([
    ["the payout account's country first", { payout_account: { country: "FR" }, payout_setup: { country: "NL" }, payments: { countries: ["DE"] } }, "DE", "FR"],
    ["then the set-up's country", { payout_account: null, payout_setup: { country: "NL" }, payments: { countries: ["DE"] } }, "DE", "NL"],
    ["the current one while offered", { payments: { countries: ["AT", "DE"] } }, "DE", "DE"],
    ["else the first offered", { payments: { countries: ["AT", "FR"] } }, "DE", "AT"],
    ["else none", { payments: { countries: [] } }, "DE", ""],
    ["no payments record", {}, "DE", ""],
  ])("%s", (_name, fields, current, country) => {
    expect(payoutCountry({ ...base, ...fields }, current)).toBe(country);
  });

  it.each<[string, Record<string, unknown>, string]>([
    ["countries an object", { payments: { countries: { DE: true } } }, ""],
    ["countries a number", { payments: { countries: 7 } }, ""],
    ["countries one text", { payments: { countries: "AT,DE" } }, ""],
    ["countries with a number among them", { payments: { countries: [7, "AT"] } }, "AT"],
    ["payments a list", { payments: ["DE"] }, ""],
    ["the account's country a number", { payout_account: { country: 7 }, payout_setup: { country: "NL" } }, "NL"],
    ["the set-up a text", { payout_setup: "NL", payments: { countries: ["FR"] } }, "FR"],
  ])("reads a malformed summary with %s as absent", (_name, fields, country) => {
    expect(payoutCountry({ ...base, ...fields }, "DE")).toBe(country);
  });
});
