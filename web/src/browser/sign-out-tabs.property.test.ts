// Generated sequences of two tabs of one origin on the sign-out road, against the stand-in's own auth
// rules in-process: sign-in by redirect, sign-out, "Sign out other sessions", "Retry server
// sign-out", "Sign in again", reloads and actions, each request answered, lost, refused, 5xx or
// answered late, the stand-in's clock ahead of or behind the page's and the access token expiring.
// After every step the four properties of sign-out-world.ts hold.
import fc from "fast-check";
import { afterAll, beforeAll, describe, it, vi } from "vitest";
import { commandsReplayPath, fcParams } from "../testing/fc-params";
import { requestContext } from "../testing/browser-tab";
import { recordChannels, type RecordedChannels } from "../testing/recorded-channels";
import { FAULT_KINDS, FAULT_ROUTES, SignOutWorld, type Fault } from "../testing/sign-out-world";
import "../testing/stand-in";

type Step = fc.AsyncCommand<SignOutWorld, SignOutWorld>;

const faultText = (fault: Fault) => (fault ? `, ${fault.kind} ${fault.route}` : "");

/** A person's step in one tab, possible only when the tab shows what it needs. */
class TabStep implements Step {
  constructor(
    readonly name: keyof typeof TAB_STEPS,
    readonly tab: string,
    readonly fault: Fault,
  ) {}

  check(world: SignOutWorld): boolean {
    return TAB_STEPS[this.name].can(world, world.tab(this.tab));
  }

  async run(_model: SignOutWorld, world: SignOutWorld): Promise<void> {
    await world.run(`${this.tab}: ${this.name}`, this.fault, () => TAB_STEPS[this.name].act(world, world.tab(this.tab)));
  }

  toString(): string {
    return `${this.name}(${this.tab}${faultText(this.fault)})`;
  }
}

type TabOf = ReturnType<SignOutWorld["tab"]>;
const shown = (tab: TabOf) => tab.page;
const signedIn = (tab: TabOf) => shown(tab) !== null && tab.page!.me !== null && !tab.page!.sessionIssue;

const TAB_STEPS = {
  "continue with Google": {
    can: (_w: SignOutWorld, tab: TabOf) => {
      const page = shown(tab);
      return page !== null && page.running === 0 && page.me === null && !page.sessionIssue && page.startupError === "";
    },
    act: (_w: SignOutWorld, tab: TabOf) => tab.page!.signIn(),
  },
  "return signed in": {
    can: (_w: SignOutWorld, tab: TabOf) => tab.away !== null,
    act: (w: SignOutWorld, tab: TabOf) => w.returnFromSignIn(tab, false),
  },
  "return cancelled": {
    can: (_w: SignOutWorld, tab: TabOf) => tab.away !== null,
    act: (w: SignOutWorld, tab: TabOf) => w.returnFromSignIn(tab, true),
  },
  "sign out": {
    can: (_w: SignOutWorld, tab: TabOf) => signedIn(tab) && !tab.page!.busy,
    act: (_w: SignOutWorld, tab: TabOf) => tab.page!.signOut(),
  },
  "sign out other sessions": {
    can: (_w: SignOutWorld, tab: TabOf) => signedIn(tab) && !tab.page!.busy,
    act: (_w: SignOutWorld, tab: TabOf) => tab.page!.signOutOthers(),
  },
  "retry server sign-out": {
    can: (_w: SignOutWorld, tab: TabOf) => shown(tab) !== null && tab.page!.pending && !tab.page!.busy,
    act: (_w: SignOutWorld, tab: TabOf) => tab.page!.retry(),
  },
  "sign in again": {
    can: (_w: SignOutWorld, tab: TabOf) => shown(tab) !== null && tab.page!.sessionIssue && !tab.page!.busy,
    act: (_w: SignOutWorld, tab: TabOf) => tab.page!.signOut(),
  },
  act: {
    can: (_w: SignOutWorld, tab: TabOf) => signedIn(tab),
    act: (_w: SignOutWorld, tab: TabOf) => tab.page!.act(),
  },
  reload: {
    can: () => true,
    act: async (_w: SignOutWorld, tab: TabOf) => {
      await tab.open(tab.away === null ? tab.address : "/");
    },
  },
};

/** The stand-in's clock set ahead of or behind the page's. */
class Skew implements Step {
  constructor(readonly seconds: number) {}
  check = () => true;
  async run(_model: SignOutWorld, world: SignOutWorld): Promise<void> {
    await world.run(`clock ${this.seconds} s`, null, () => void (world.skew = this.seconds));
  }
  toString = () => `skew(${this.seconds})`;
}

/** Time passes on both clocks: access tokens near their expiry and the pages refresh them. */
class Pass implements Step {
  constructor(readonly minutes: number) {}
  check = () => true;
  async run(_model: SignOutWorld, world: SignOutWorld): Promise<void> {
    await world.run(`${this.minutes} min pass`, null, () => world.pass(this.minutes * 60));
  }
  toString = () => `pass(${this.minutes})`;
}

const fault: fc.Arbitrary<Fault> = fc.option(
  fc.record({ route: fc.constantFrom(...FAULT_ROUTES), kind: fc.constantFrom(...FAULT_KINDS) }),
  { nil: null, freq: 2 },
);
const tab = fc.constantFrom("A", "B");
const steps = fc.commands(
  [
    ...(Object.keys(TAB_STEPS) as (keyof typeof TAB_STEPS)[]).map((name) =>
      fc.tuple(tab, fault).map(([which, what]) => new TabStep(name, which, what)),
    ),
    fc.integer({ min: -3600, max: 3600 }).map((seconds) => new Skew(seconds)),
    fc.integer({ min: 1, max: 70 }).map((minutes) => new Pass(minutes)),
  ],
  { maxCommands: 15, replayPath: commandsReplayPath },
);
const signedInAtStart = fc.subarray(["A", "B"]);

let channels: RecordedChannels;

beforeAll(() => {
  vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout", "setInterval", "clearInterval", "Date"] });
  channels = recordChannels(() => {
    const context = requestContext.getStore();
    return context ? `tab ${context.tab} (load ${context.load}, ${context.kind})` : "a client outside any operation";
  });
  // Every page load's client warns that others share the browser context; the tabs do, on purpose.
  vi.spyOn(console, "warn").mockImplementation(() => undefined);
});

afterAll(() => {
  channels.restore();
  vi.useRealTimers();
  vi.restoreAllMocks();
});

async function play(atStart: string[], sequence: Iterable<Step>): Promise<void> {
  const world = new SignOutWorld(channels);
  await world.begin(atStart);
  await fc.asyncModelRun(() => ({ model: world, real: world }), sequence);
}

describe("two tabs on the sign-out road", () => {
  it("keep every session ended or pending where it can end, say only what is true, keep tokens in their tab and always offer a way out", async () => {
    await fc.assert(fc.asyncProperty(signedInAtStart, steps, play), fcParams({ numRuns: 100 }));
  });
});
