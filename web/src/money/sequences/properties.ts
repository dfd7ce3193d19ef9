// The properties every step of a money sequence keeps, each by name. They compare what the tabs
// show and hold with what the service recorded; a broken one gives the sentence that says how.
import { AGREEMENT_RECORDED } from "../../flows/policy/usePolicyReview";
import { errorText } from "../../messages/error-text";
import { FINISH_TEXT } from "../payment-journal";
import { isListedRefusal } from "../refusals";
import type { Network, Sent } from "./network";
import { alerts, pageText, recoveryOffered, shownAvailable, withdrawalForm } from "./person";
import type { TabIndex } from "./steps";

const POLICY_ALERT = errorText("policy_required");
const BALANCE_REFUSAL = "insufficient_available_balance";
const CONFIRMED_WORDS = [
  FINISH_TEXT,
  "Previous withdrawal confirmed",
  "Withdrawal requested. You can follow its status below.",
  "Payment status confirmed. Campaign balances reflect confirmed receipts.",
  "Test budget confirmed. Your campaign is ready to start.",
  "Refund requested. Track its progress in Budget refunds.",
];

/** What the service and the browser's storage hold after a step. */
export interface Truth {
  /** Whether the service holds a record of the request with this key. */
  recorded: ReadonlyMap<string, boolean>;
  /** The keys the local storage's journals hold. */
  journalled: ReadonlySet<string>;
  available: number;
}

export interface TabView {
  tab: TabIndex;
  page: HTMLElement;
  /** The tab's text before the step: words it showed already belong to earlier requests. */
  before: string;
}

export interface Checked {
  network: Network;
  truth: Truth;
  tabs: readonly TabView[];
  /** The step just taken (its index in the network's log). */
  step: number;
  /** Tabs that reloaded in this step. */
  reloaded: ReadonlySet<TabIndex>;
}

const answered = (sent: Sent) => sent.reply !== undefined && "status" in sent.reply && sent.reply.status >= 200 && sent.reply.status < 300;
// A refusal answers with its code; a lost session and a step-up or Terms prompt are not refusals.
const PROMPTS = new Set(["mfa_required", "policy_required"]);
const refusalOf = (sent: Sent) => {
  const reply = sent.reply;
  if (!reply || !("status" in reply) || reply.status < 400 || reply.status >= 500 || reply.status === 401) return undefined;
  return reply.error !== undefined && !PROMPTS.has(reply.error) ? reply.error : undefined;
};

function confirmed({ network }: Checked, key: string): boolean {
  return network.sent.some((sent) => sent.key === key && answered(sent)) || network.receipts.some((read) => read.key === key && read.found);
}

/** The tab's request answered last (a late reply comes after requests sent later). */
function lastSentBy({ network }: Checked, tab: TabIndex): Sent | undefined {
  const answered = network.sent.filter((sent) => sent.tab === tab && sent.answeredAt !== undefined);
  return answered.reduce<Sent | undefined>((latest, sent) => (latest === undefined || sent.answeredAt! >= latest.answeredAt! ? sent : latest), undefined);
}

/** A request the service recorded is shown as requested or pending, never refused or forgotten. */
function nothingLost(checked: Checked): string[] {
  const keys = new Set(checked.network.sent.map((sent) => sent.key));
  return [...keys]
    .filter((key) => checked.truth.recorded.get(key) && !confirmed(checked, key) && !checked.truth.journalled.has(key))
    .map((key) => {
      const sent = checked.network.sent.filter((each) => each.key === key);
      const window = sent.some((each) => each.late) && sent.some((each) => refusalOf(each) !== undefined);
      return `${window ? "[the named window] " : ""}the service recorded ${sent[0].action} ${key.slice(0, 8)}, but no tab confirmed it and no journal holds it`;
    });
}

/** Confirmed words only after a receipt or reply confirmed that request; a refusal reads as itself. */
function trueWords(checked: Checked): string[] {
  const found: string[] = [];
  for (const { tab, page, before } of checked.tabs) {
    const text = pageText(page);
    const last = lastSentBy(checked, tab);
    const words = CONFIRMED_WORDS.filter((each) => text.includes(each) && !before.includes(each));
    if (words.length > 0 && last && refusalOf(last) !== undefined && !checked.truth.recorded.get(last.key) && last.answeredAt === checked.step) {
      found.push(`tab ${tab} says "${words[0]}" after ${last.action} ${last.key.slice(0, 8)} was refused with "${refusalOf(last)}"`);
    }
    const refusal = last && last.answeredAt === checked.step ? refusalOf(last) : undefined;
    if (refusal !== undefined && !checked.truth.recorded.get(last!.key) && !alerts(page).some((alert) => alert.includes(errorText(refusal)))) {
      found.push(`tab ${tab} does not show the refusal "${errorText(refusal)}" of ${last!.action}; its alerts: ${JSON.stringify(alerts(page))}`);
    }
    if (text.includes(AGREEMENT_RECORDED) && alerts(page).some((alert) => alert.includes(POLICY_ALERT))) {
      found.push(`tab ${tab} shows "${AGREEMENT_RECORDED}" beside the alert "${POLICY_ALERT}"`);
    }
    const form = withdrawalForm(page);
    const shownAmount = form?.querySelector<HTMLInputElement>('input[inputmode="decimal"]')?.value;
    if (
      form &&
      refusal === BALANCE_REFUSAL &&
      Math.round(Number(shownAmount?.replace(",", ".")) * 100) * 10_000 === last!.amount &&
      form.textContent?.includes("This amount is available to request.")
    ) {
      found.push(`tab ${tab} calls the amount just refused for the balance "available to request"`);
    }
  }
  return found;
}

/** No new key while a request of unknown outcome is journalled for that kind and target. */
function exactlyOnce(checked: Checked): string[] {
  const found: string[] = [];
  const { sent } = checked.network;
  const firsts = sent.filter((each, index) => sent.findIndex((other) => other.key === each.key) === index);
  for (const first of firsts.filter((each) => each.step === checked.step)) {
    const earlier = firsts.filter((each) => each !== first && sent.indexOf(each) < sent.indexOf(first) && each.action === first.action && each.target === first.target);
    for (const before of earlier) {
      const replies = sent.filter((each) => each.key === before.key);
      const settled = confirmed(checked, before.key) || (refusalOf(replies.at(-1)!) !== undefined && !checked.truth.recorded.get(before.key)) || replies.at(-1)?.reply === undefined;
      if (!settled) found.push(`a new ${first.action} ${first.key.slice(0, 8)} was sent while ${before.key.slice(0, 8)} had an unknown outcome`);
    }
  }
  return found;
}

/** After a refusal a new request can be made; after an unknown outcome the same one is offered again. */
function wayOn(checked: Checked): string[] {
  const found: string[] = [];
  for (const sent of checked.network.sent.filter((each) => each.answeredAt === checked.step)) {
    const held = checked.truth.journalled.has(sent.key);
    const refusal = refusalOf(sent);
    const unknown =
      "lost" in sent.reply! || (refusal !== undefined && !isListed(sent)) || ("status" in sent.reply! && (sent.reply.status >= 500 || sent.reply.status === 401));
    const last = checked.network.sent.filter((each) => each.key === sent.key).at(-1) === sent;
    if (!last) continue;
    if (refusal !== undefined && isListed(sent) && !checked.truth.recorded.get(sent.key) && held) {
      found.push(`${sent.action} ${sent.key.slice(0, 8)} was refused with "${refusal}", yet its journal entry stays`);
    }
    // Another attempt of the same request may have settled it since: refused, and still unknown
    // to the service, it did nothing, whatever became of this attempt.
    const refusedUnrecorded = checked.network.sent.some((each) => each.key === sent.key && isListed(each)) && !checked.truth.recorded.get(sent.key);
    if (unknown && !confirmed(checked, sent.key) && !refusedUnrecorded && !held) {
      found.push(`${sent.action} ${sent.key.slice(0, 8)} has an unknown outcome, yet no journal holds it`);
    }
  }
  for (const { tab, page } of checked.tabs) {
    if (!checked.reloaded.has(tab)) continue;
    const withdrawal = [...checked.truth.journalled].some((key) => checked.network.sent.some((sent) => sent.key === key && sent.action === "withdraw"));
    if (withdrawal && withdrawalForm(page) && recoveryOffered(page) !== "Confirm previous withdrawal") {
      found.push(`tab ${tab} reloaded without offering "Confirm previous withdrawal" for the saved withdrawal`);
    }
  }
  return found;
}

/** After a refusal for the balance, the "Available" figure shown is the service's. */
function currentFigures(checked: Checked): string[] {
  const found: string[] = [];
  for (const { tab, page } of checked.tabs) {
    const last = lastSentBy(checked, tab);
    if (!last || last.answeredAt !== checked.step || refusalOf(last) !== BALANCE_REFUSAL) continue;
    const shown = shownAvailable(page);
    if (shown !== null && shown !== checked.truth.available) {
      found.push(`tab ${tab} shows "Available" ${shown / 1e6} after the balance refusal; the service has ${checked.truth.available / 1e6}`);
    }
  }
  return found;
}

function isListed(sent: Sent): boolean {
  const code = refusalOf(sent);
  return code !== undefined && isListedRefusal(sent.action, code);
}

export const PROPERTIES = { nothingLost, trueWords, exactlyOnce, wayOn, currentFigures } as const;

/** Every broken property, by name. */
export function brokenProperties(checked: Checked): string[] {
  return Object.entries(PROPERTIES).flatMap(([name, property]) => property(checked).map((text) => `${name}: ${text}`));
}
