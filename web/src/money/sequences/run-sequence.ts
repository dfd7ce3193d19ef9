// Runs one money sequence: a fresh account at the stand-in, tab 0 open on Earnings, tab 1 opened
// (signed in as another session of the account) at its first step; after every step the page
// settles, the service's records are read, and every property is checked.
import { act } from "react";
import { vi } from "vitest";
import { openTab, signInTab, TabSessionStorage, type BrowserTab } from "../../testing/workspace-tab";
import { resetStandIn } from "../../testing/stand-in";
import { MONEY_ACTIONS, Network } from "./network";
import { agree, chooseProvider, closeDialog, openBudget, openRefund, showView, submit, submittable, typeAmount, verifyIt } from "./person";
import { brokenProperties, type Truth } from "./properties";
import { describeStep, type Step, type TabIndex } from "./steps";
import { availableNow, changeCampaign, enforceNewTerms, otherRefund, otherWithdraw, receiptOf, requireStepUp, setUpAccount, shareClock, type Account } from "./world";

export interface SequenceFailure {
  /** The steps up to the one after which a property broke. */
  steps: string[];
  broken: string[];
}

/** The broken properties over the numbered steps that led to them. */
export function failureReport({ steps, broken }: SequenceFailure): string {
  return `${broken.join("\n")}\nafter the steps:\n${steps.map((step, index) => `  ${index + 1}. ${step}`).join("\n")}`;
}

const JOURNAL_PREFIXES = ["orvane.payment.v1:", "orvane.refund.v1:"];

function journalledKeys(): Set<string> {
  const keys = new Set<string>();
  for (let index = 0; index < localStorage.length; index += 1) {
    const name = localStorage.key(index) ?? "";
    if (!JOURNAL_PREFIXES.some((prefix) => name.startsWith(prefix))) continue;
    try {
      const value = JSON.parse(localStorage.getItem(name) ?? "null") as { idempotency_key?: unknown; payload?: { idempotency_key?: unknown } };
      const key = value?.payload?.idempotency_key ?? value?.idempotency_key;
      if (typeof key === "string") keys.add(key);
    } catch {
      // An unreadable entry holds no key the properties could follow.
    }
  }
  return keys;
}

async function readTruth(account: Account, network: Network): Promise<Truth> {
  const recorded = new Map<string, boolean>();
  for (const sent of network.sent) {
    if (recorded.has(sent.key)) continue;
    const kind = (MONEY_ACTIONS as readonly string[]).includes(sent.action) ? sent.action : "withdraw";
    recorded.set(sent.key, (await receiptOf(account, kind, sent.key)) !== null);
  }
  return { recorded, journalled: journalledKeys(), available: await availableNow(account) };
}

/** Lets the page run until no request is on its way (those held for a later step aside). */
async function quiet(network: Network): Promise<void> {
  for (let round = 0; round < 200; round += 1) {
    await act(() => new Promise((resolve) => setTimeout(resolve, 0)));
    if (network.inFlight <= network.holding && round >= 3) return;
  }
  throw new Error("the page did not settle");
}

export async function runSequence(steps: readonly Step[]): Promise<SequenceFailure | null> {
  shareClock(await resetStandIn());
  localStorage.clear();
  const network = new Network();
  const storages = [new TabSessionStorage(), new TabSessionStorage()] as const;
  const session = await signInTab(storages[0]);
  const account = await setUpAccount(session.user_id);
  const tabs: Array<BrowserTab | null> = [await openTab(storages[0], { fetch: network.fetchOf(0), address: "/?tab=Earnings" }), null];
  const tabOf = async (index: TabIndex): Promise<HTMLElement> => {
    if (tabs[index] === null) {
      await signInTab(storages[index], account.userId);
      tabs[index] = await openTab(storages[index], { fetch: network.fetchOf(index), address: "/?tab=Earnings" });
    }
    return tabs[index]!.container;
  };
  const taken: string[] = [];
  try {
    let lateBefore = 0;
    for (const [index, step] of steps.entries()) {
      network.step = index;
      const reloaded = new Set<TabIndex>();
      const before = tabs.map((tab) => tab?.container.textContent ?? "");
      const done = await take(step, index, reloaded);
      taken.push(`${describeStep(step)}${done ? "" : " (not possible)"}`);
      network.disarm();
      if (lateBefore > 0) network.releaseLate();
      lateBefore = network.holding;
      await quiet(network);
      if ("tab" in step && step.do === "reload" && done) reloaded.add(step.tab);
      const broken = await check(index, reloaded, before);
      if (broken.length > 0) return { steps: taken, broken };
    }
    // What was still held answers now, after the last step: its properties are checked once more.
    network.releaseLate();
    await quiet(network);
    const broken = await check(steps.length - 1, new Set());
    return broken.length > 0 ? { steps: [...taken, "(the requests still held are answered)"], broken } : null;
  } finally {
    network.releaseLate();
    for (const tab of tabs) tab?.close();
    vi.useRealTimers();
  }

  async function check(step: number, reloaded: ReadonlySet<TabIndex>, before: readonly string[] = []): Promise<string[]> {
    return brokenProperties({
      network,
      truth: await readTruth(account, network),
      tabs: tabs.flatMap((tab, at) => (tab ? [{ tab: at as TabIndex, page: tab.container, before: before[at] ?? tab.container.textContent ?? "" }] : [])),
      step,
      reloaded,
    });
  }

  async function take(step: Step, index: number, reloaded: Set<TabIndex>): Promise<boolean> {
    if (!("tab" in step)) {
      if (step.do === "otherWithdraw") await otherWithdraw(account, step.cents * 10_000);
      else if (step.do === "otherRefund") await otherRefund(account);
      else await changeCampaign(account, step.change);
      return true;
    }
    const page = await tabOf(step.tab);
    switch (step.do) {
      case "view":
        return showView(page, step.view);
      case "amount":
        return typeAmount(page, step.cents);
      case "submit": {
        if (submittable(page) === null) return false;
        if (step.outcome === "policy") await enforceNewTerms();
        else if (step.outcome === "mfa") await requireStepUp(account);
        else network.arm(step.tab, step.outcome, index);
        const sent = await submit(page);
        if (step.outcome === "policy") {
          await quiet(network);
          await agree(page);
        }
        if (step.outcome === "session" && sent) {
          // The person signs in again: a new session of the account in the tab, the page anew.
          await quiet(network);
          await signInTab(storages[step.tab], account.userId);
          await tabs[step.tab]!.reload();
          reloaded.add(step.tab);
        }
        // Once the account trusts an authenticator, a request may ask for a step-up: the person
        // verifies a code and then continues the task.
        const factor = account.session.factor;
        if (sent && factor !== null) {
          await quiet(network);
          if ((await verifyIt(page, factor)) && submittable(page) !== null) await submit(page);
        }
        return sent;
      }
      case "budget":
        return openBudget(page, step.checkout);
      case "provider":
        return chooseProvider(page, step.provider);
      case "refund":
        return openRefund(page);
      case "close": {
        const factor = account.session.factor;
        return (factor !== null && (await verifyIt(page, factor))) || closeDialog(page);
      }
      case "reload":
        await tabs[step.tab]!.reload();
        return true;
    }
  }
}
