// Two tabs of one origin against the in-process stand-in, stepped by a test, and the four things that
// must hold after every step of a sign-out road: nothing lost (a session a tab left is ended, on its
// way to being ended, or shown pending where it can be ended), true words (no pending notice for a
// session the service had already ended when the tab asked), tokens stay in their tab (no channel
// hears a session another client posted), and a way out (a tab whose session was refused offers a
// sign-in).
//
// Each step may carry one fault for the next request of a route: lost before the service acted,
// lost after it acted, refused (429), unavailable (503), or answered late: after the next step.
import { vi } from "vitest";
import { PAGES_ORIGIN, SESSION_KEY, Tab, type Ask, type TabWorld } from "./browser-tab";
import type { RecordedChannels } from "./recorded-channels";
import { control, controlGet, createSession, queueFault, resetStandIn, standInFetch } from "./stand-in";

export const ACCOUNT = { user_id: "00000000-0000-4000-8000-0000000000a1", email: "sam.rivera@example.test" };
/** Where every sequence starts, on the page's clock. */
export const START = Date.UTC(2026, 11, 1, 12);

export const FAULT_ROUTES = ["/auth/v1/token", "/auth/v1/user", "/auth/v1/logout", "/functions/v1/api", "/auth/v1/settings"] as const;
export const FAULT_KINDS = ["lost_before", "lost_after", "refused", "unavailable", "late"] as const;
export type Fault = { route: (typeof FAULT_ROUTES)[number]; kind: (typeof FAULT_KINDS)[number] } | null;

const STAND_IN_FAULTS = {
  lost_before: { drop: true },
  lost_after: { commit_then_drop: true },
  refused: { status: 429, body: { code: 429, error_code: "over_request_rate_limit", msg: "Request rate limit reached" } },
  unavailable: { status: 503, body: { code: 503, msg: "Service unavailable" } },
} as const;

/** Statuses only a scripted fault answers here. */
const FAULT_STATUSES = new Set([429, 503]);

interface Withheld {
  step: number;
  deliver(): void;
}

// Real turns of the event loop, which the fake timers leave alone: in-process replies and channel
// messages arrive within them, and work on Node's thread pool (the digest of a sign-in's PKCE
// challenge) takes as many as it needs, so that fake time never moves on while it runs.
const realTurn = () => new Promise<void>((resolve) => setImmediate(resolve));
let threadPoolWork = 0;
async function drain(turns = 4): Promise<void> {
  for (let turn = 0; turn < turns || threadPoolWork > 0; turn += 1) await realTurn();
}

// What the pages' clients listen to on the one window (visibility, page hide and show): the
// clients of a sequence's closed pages never stop listening, so the next sequence removes them.
const pageListeners: Parameters<Window["removeEventListener"]>[] = [];

/**
 * Counts the digests under way and records the window's listeners; call once before the
 * sequences. Plain wrappers, not spies, which would keep every call. Gives what puts them back.
 */
export function watchPages(): () => void {
  const subtle = globalThis.crypto.subtle;
  const digest = subtle.digest;
  subtle.digest = async function (this: SubtleCrypto, ...args: Parameters<SubtleCrypto["digest"]>) {
    threadPoolWork += 1;
    try {
      return await digest.apply(this, args);
    } finally {
      threadPoolWork -= 1;
    }
  };
  const add = window.addEventListener;
  window.addEventListener = function (this: Window, ...args: Parameters<Window["addEventListener"]>) {
    pageListeners.push([args[0], args[1], args[2]]);
    add.apply(this, args);
  };
  return () => {
    subtle.digest = digest;
    window.addEventListener = add;
  };
}

// Fake time that may pass while operations wait, at most: it only ends a hang.
const MAX_TIMER_TURNS = 2_000;

export class SignOutWorld implements TabWorld {
  readonly tabs: Tab[];
  /** Seconds the stand-in's clock is ahead of the page's (negative: behind). */
  skew = 0;
  readonly trace: string[] = [];
  private step = 0;
  private faultsSeen = 0;
  private lateRoute: string | null = null;
  private withheld: Withheld[] = [];
  private endedAtStepStart = new Set<string>();
  private live = new Set<string>();
  /** Per tab: the order in which sessions first showed up in its queue, and those a full queue dropped. */
  private readonly queueOrder = new Map<Tab, string[]>();
  private readonly excused = new Map<Tab, Set<string>>();
  /** Per tab: the session its storage held at the last check. */
  private readonly held = new Map<Tab, string | null>();

  constructor(private readonly channels: RecordedChannels) {
    this.tabs = ["A", "B"].map((name) => new Tab(name, this));
    for (const tab of this.tabs) {
      this.queueOrder.set(tab, []);
      this.excused.set(tab, new Set());
    }
  }

  tab(name: string): Tab {
    return this.tabs.find((tab) => tab.name === name)!;
  }

  /** A fresh stand-in and page clock; `signedIn` tabs hold a session made by an earlier sign-in. */
  async begin(signedIn: string[]): Promise<void> {
    vi.clearAllTimers();
    for (const listener of pageListeners.splice(0)) window.removeEventListener(...listener);
    vi.setSystemTime(START);
    this.channels.reset();
    await resetStandIn(START / 1000);
    for (const tab of this.tabs) {
      if (signedIn.includes(tab.name)) {
        const { access_token, refresh_token, expires_in, expires_at, token_type, user } = (await createSession(ACCOUNT)) as unknown as Record<string, unknown>;
        tab.storage.setItem(SESSION_KEY, JSON.stringify({ access_token, refresh_token, expires_in, expires_at, token_type, user }));
      }
      await tab.open("/");
    }
    await this.settle();
    await this.check("start");
  }

  async fetch(input: RequestInfo | URL, init?: RequestInit): Promise<Response> {
    await control("clock", { now: Math.floor(Date.now() / 1000) + this.skew });
    const path = new URL(input instanceof Request ? input.url : String(input)).pathname;
    const reply = standInFetch(input, init).then(
      (response) => {
        if (FAULT_STATUSES.has(response.status)) this.faultsSeen += 1;
        return response;
      },
      (failure: unknown) => {
        this.faultsSeen += 1;
        throw failure;
      },
    );
    if (this.lateRoute !== path) return reply;
    // Its outcome waits for the delivery; a failure meanwhile is no unhandled one.
    reply.catch(() => undefined);
    this.lateRoute = null;
    this.faultsSeen += 1;
    return new Promise<Response>((resolve, reject) => {
      const signal = init?.signal;
      const abort = () => reject(signal?.reason);
      signal?.addEventListener("abort", abort, { once: true });
      this.withheld.push({
        step: this.step,
        deliver: () => {
          signal?.removeEventListener("abort", abort);
          reply.then(resolve, reject);
        },
      });
    });
  }

  beginAsk(concerned: string[]): () => Ask {
    const endedAtAsk = concerned.filter((id) => this.endedAtStepStart.has(id));
    const faults = this.faultsSeen;
    return () => ({ concerned, endedAtAsk, faultFree: this.faultsSeen === faults });
  }

  /** One step: its fault queued, its action run until every operation finished or waits on a late reply. */
  async run(label: string, fault: Fault, act: () => Promise<void> | void): Promise<void> {
    this.step += 1;
    this.trace.push(fault ? `${label} [${fault.kind} ${fault.route}]` : label);
    this.endedAtStepStart = await this.ended();
    if (fault?.kind === "late") this.lateRoute = fault.route;
    else if (fault) await queueFault({ route: fault.route, ...STAND_IN_FAULTS[fault.kind] });
    await act();
    await this.settle();
    // What was held since an earlier step is answered now, after this step's own requests.
    const due = this.withheld.filter((held) => held.step < this.step);
    this.withheld = this.withheld.filter((held) => held.step >= this.step);
    for (const held of due) held.deliver();
    await this.settle();
    await this.check(label);
  }

  /** Opens what the stand-in's sign-in page redirects to, as the browser follows it. */
  async returnFromSignIn(tab: Tab, cancelled: boolean): Promise<void> {
    await control("authorize", { redirect: cancelled ? "error" : "code", ...ACCOUNT });
    await control("clock", { now: Math.floor(Date.now() / 1000) + this.skew });
    const reply = await standInFetch(tab.away!, { redirect: "manual" });
    const location = new URL(reply.headers.get("location") ?? "/", PAGES_ORIGIN);
    await tab.open(location.origin === PAGES_ORIGIN ? location.pathname + location.search : "/");
  }

  /** Lets the pages run; fake time passes only while something waits on it. */
  async settle(): Promise<void> {
    for (let turn = 0; turn < MAX_TIMER_TURNS; turn += 1) {
      await drain();
      for (const tab of this.tabs) tab.leave();
      const running = this.tabs.reduce((count, tab) => count + (tab.page?.running ?? 0), 0);
      if (running === 0 || this.withheld.length > 0) return;
      await vi.advanceTimersToNextTimerAsync();
    }
    throw new Error(`an operation never finished, after: ${this.trace.join(" → ")}`);
  }

  /** Page time and the stand-in's clock move on together; the pages' timers run meanwhile. */
  async pass(seconds: number): Promise<void> {
    for (let left = seconds; left > 0; left -= 30) {
      await vi.advanceTimersByTimeAsync(Math.min(30, left) * 1000);
      await drain();
    }
  }

  /** Ids of the sessions the service has ended, among those the tabs ever held. */
  private async ended(): Promise<Set<string>> {
    this.live = new Set((await controlGet<{ live: string[] }>("sessions", { user_id: ACCOUNT.user_id })).live);
    const known = this.tabs.flatMap((tab) => [...tab.left, tab.storedSession() ?? "", ...(tab.page?.queuedSessions() ?? [])]);
    return new Set(known.filter((id) => id !== "" && !this.live.has(id)));
  }

  private fail(property: string, text: string): never {
    throw new Error(`${property}: ${text}\n  steps: ${this.trace.join(" → ")}`);
  }

  async check(after: string): Promise<void> {
    await drain(10);
    await this.ended();
    const heard = this.channels.heard[0];
    if (heard) this.fail("tokens stay in their tab", `after "${after}" a channel of ${heard.listener} heard ${heard.event} with the tokens ${heard.poster} posted`);
    for (const tab of this.tabs) {
      this.noteReplaced(tab);
      this.noteQueue(tab);
      this.nothingLost(tab, after);
      this.trueWords(tab, after);
      this.wayOut(tab, after);
    }
  }

  /** A session that another one took the place of in the tab's storage, without a sign-out, was replaced. */
  private noteReplaced(tab: Tab): void {
    const before = this.held.get(tab) ?? null;
    const now = tab.storedSession();
    if (before !== null && now !== null && now !== before && !tab.left.includes(before)) tab.left.push(before);
    this.held.set(tab, now);
  }

  private noteQueue(tab: Tab): void {
    const order = this.queueOrder.get(tab)!;
    const queued = tab.page?.queuedSessions() ?? [];
    for (const id of queued) if (!order.includes(id)) order.push(id);
    // A fifth unconfirmed sign-out drops the oldest: a full queue of newer ones excuses it.
    if (queued.length < 4) return;
    for (const id of order) {
      if (!queued.includes(id) && queued.every((kept) => order.indexOf(kept) > order.indexOf(id))) this.excused.get(tab)!.add(id);
    }
  }

  private nothingLost(tab: Tab, after: string): void {
    // A tab at the sign-in service shows nothing until it returns.
    if (tab.away !== null) return;
    for (const id of tab.left) {
      if (!this.live.has(id) || this.excused.get(tab)!.has(id)) continue;
      if ((tab.page?.revoking ?? 0) > 0) continue;
      if (this.tabs.some((other) => other.page?.pending && other.page.queuedSessions().includes(id))) continue;
      this.fail("nothing lost", `after "${after}" session ${id}, which tab ${tab.name} signed out of or replaced, still answers at the service, with no revocation under way and no tab showing it pending`);
    }
  }

  private trueWords(tab: Tab, after: string): void {
    const ask = tab.page?.pending ? tab.page.lastAsk : null;
    if (ask === null || !ask.faultFree) return;
    if (ask.concerned.every((id) => ask.endedAtAsk.includes(id))) {
      this.fail("true words", `after "${after}" tab ${tab.name} shows the pending sign-out notice, but the service had already ended [${ask.concerned.join(", ")}] when it asked`);
    }
  }

  private wayOut(tab: Tab, after: string): void {
    const page = tab.page;
    if (page === null || page.running > 0 || !page.refused) return;
    if (page.me !== null && !page.sessionIssue && page.startupError === "") {
      this.fail("a way out", `after "${after}" the service refused tab ${tab.name}'s session, yet the tab shows the workspace without a way to sign in`);
    }
  }
}
