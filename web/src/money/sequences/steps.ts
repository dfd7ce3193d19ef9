// The steps of a generated money sequence: what a person does in one of two tabs of a browser,
// how the service answers the request a submit sends, and what changes in the world meanwhile.
import fc from "fast-check";

export type TabIndex = 0 | 1;
export type View = "Earnings" | "Campaigns";
export type Provider = "stripe" | "whop";

/**
 * How the request a submit sends is answered: by the service ("answered", whatever it says);
 * with a refusal on the page's list for that action ("listed", the service did nothing); with
 * an error text on no list ("unlisted", also did nothing); lost before or after the service
 * acted; refused for new Terms that the service enforces, which the person then agrees to in
 * the review the page opens ("policy"); answered "mfa_required" once the account trusts an
 * authenticator, after which the person verifies a code and goes on ("mfa"); refused for a lost
 * session, after which the person signs in again ("session"); or answered only after the
 * person's next step ("late").
 */
export type Outcome = "answered" | "listed" | "unlisted" | "lostBefore" | "lostAfter" | "policy" | "mfa" | "session" | "late";

export type Step =
  | { tab: TabIndex; do: "view"; view: View }
  | { tab: TabIndex; do: "amount"; cents: number }
  | { tab: TabIndex; do: "submit"; outcome: Outcome }
  | { tab: TabIndex; do: "budget"; checkout: boolean }
  | { tab: TabIndex; do: "provider"; provider: Provider }
  | { tab: TabIndex; do: "refund" }
  | { tab: TabIndex; do: "close" }
  | { tab: TabIndex; do: "reload" }
  | { do: "otherWithdraw"; cents: number }
  | { do: "otherRefund" }
  | { do: "campaign"; change: "pause" | "archive" | "stop" };

const tab = fc.constantFrom<TabIndex>(0, 1);
const cents = fc.constantFrom(500, 1000, 1500, 2000, 2500, 3000, 4000, 6000);
// What another session withdraws: enough, often, to leave less than a tab shows.
const otherCents = fc.constantFrom(1000, 1500, 2000, 2500);
const outcome = fc.constantFrom<Outcome>("answered", "listed", "answered", "listed", "unlisted", "lostBefore", "lostAfter", "policy", "mfa", "session", "late");

/** One step; submits come most often, as the requests are what the properties are about. */
export const stepArbitrary: fc.Arbitrary<Step> = fc.oneof(
  { weight: 2, arbitrary: fc.record({ tab, do: fc.constant("view" as const), view: fc.constantFrom<View>("Earnings", "Campaigns") }) },
  { weight: 3, arbitrary: fc.record({ tab, do: fc.constant("amount" as const), cents }) },
  { weight: 6, arbitrary: fc.record({ tab, do: fc.constant("submit" as const), outcome }) },
  { weight: 3, arbitrary: fc.record({ tab, do: fc.constant("budget" as const), checkout: fc.boolean() }) },
  { weight: 2, arbitrary: fc.record({ tab, do: fc.constant("provider" as const), provider: fc.constantFrom<Provider>("stripe", "whop") }) },
  { weight: 3, arbitrary: fc.record({ tab, do: fc.constant("refund" as const) }) },
  { weight: 1, arbitrary: fc.record({ tab, do: fc.constant("close" as const) }) },
  { weight: 2, arbitrary: fc.record({ tab, do: fc.constant("reload" as const) }) },
  { weight: 2, arbitrary: fc.record({ do: fc.constant("otherWithdraw" as const), cents: otherCents }) },
  { weight: 1, arbitrary: fc.record({ do: fc.constant("otherRefund" as const) }) },
  { weight: 1, arbitrary: fc.record({ do: fc.constant("campaign" as const), change: fc.constantFrom("pause" as const, "archive" as const, "stop" as const) }) },
);

export const sequenceArbitrary = fc.array(stepArbitrary, { minLength: 1, maxLength: 15 });

/** A step as one short line, for a failure's report and a regression case's reading. */
export function describeStep(step: Step): string {
  const where = "tab" in step ? `tab ${step.tab}: ` : "world: ";
  const { do: kind, ...rest } = step as Step & Record<string, unknown>;
  delete (rest as Record<string, unknown>).tab;
  const detail = Object.values(rest).join(" ");
  return `${where}${kind}${detail === "" ? "" : ` ${detail}`}`;
}
