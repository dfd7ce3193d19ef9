// Generated sequences of two tabs of one origin on the sign-out road, against the stand-in's own auth
// rules in-process: sign-in by redirect, sign-out, "Sign out other sessions", "Retry server
// sign-out", "Sign in again", reloads and actions, each request answered, lost, refused, 5xx or
// answered late, the stand-in's clock ahead of or behind the page's and the access token expiring.
// After every step the four properties of sign-out-world.ts hold.
import fc from "fast-check";
import { afterAll, beforeAll, describe, expect, it, vi } from "vitest";
import { commandsReplayPath, fcParams } from "../testing/fc-params";
import { requestContext } from "../testing/browser-tab";
import { recordChannels, type RecordedChannels } from "../testing/recorded-channels";
import { FAULT_KINDS, FAULT_ROUTES, SignOutWorld, watchPages, type Fault } from "../testing/sign-out-world";
import "../testing/stand-in";

type Step = fc.AsyncCommand<SignOutWorld, SignOutWorld>;

const faultText = (fault: Fault) => (fault ? `, ${fault.kind} ${fault.route}` : "");

type StepName = keyof typeof TAB_STEPS;

/** A person's step in one tab, possible only when the tab shows what it needs. */
class TabStep implements Step {
  constructor(
    readonly name: StepName,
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

/**
 * What the person does next in a tab: the `pick`-th of the steps the tab offers at that point, so
 * that every drawn step is one a person could take. Which step that was, a failure's list of steps
 * says.
 */
class NextStep implements Step {
  constructor(
    readonly tab: string,
    readonly pick: number,
    readonly fault: Fault,
  ) {}

  check = () => true;

  async run(model: SignOutWorld, world: SignOutWorld): Promise<void> {
    // A reload is always there and a cancelled sign-in is a side road: the others come three to one.
    const offered = (Object.keys(TAB_STEPS) as StepName[])
      .filter((name) => TAB_STEPS[name].can(world, world.tab(this.tab)))
      .flatMap((name) => Array<StepName>(name === "reload" || name === "return cancelled" ? 1 : 3).fill(name));
    await new TabStep(offered[this.pick % offered.length], this.tab, this.fault).run(model, world);
  }

  toString(): string {
    return `next(${this.tab}, ${this.pick}${faultText(this.fault)})`;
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
    ...Array.from({ length: 6 }, () => fc.tuple(tab, fc.nat(), fault).map(([which, pick, what]) => new NextStep(which, pick, what))),
    fc.integer({ min: -3600, max: 3600 }).map((seconds) => new Skew(seconds)),
    fc.integer({ min: 1, max: 70 }).map((minutes) => new Pass(minutes)),
  ],
  { maxCommands: 15, size: "max", replayPath: commandsReplayPath },
);
const signedInAtStart = fc.subarray(["A", "B"]);

let channels: RecordedChannels;
let unwatchPages: () => void;

beforeAll(() => {
  vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout", "setInterval", "clearInterval", "Date"] });
  channels = recordChannels(() => {
    const context = requestContext.getStore();
    return context ? `tab ${context.tab} (load ${context.load}, ${context.kind})` : "a client outside any operation";
  });
  unwatchPages = watchPages();
});

afterAll(() => {
  unwatchPages();
  channels.restore();
  vi.useRealTimers();
  vi.restoreAllMocks();
});

async function play(atStart: string[], sequence: Iterable<Step>): Promise<void> {
  const world = new SignOutWorld(channels);
  await world.begin(atStart);
  await fc.asyncModelRun(() => ({ model: world, real: world }), sequence);
}

// The test command's share: three parts of 400 sequences, some 15 s each run alone on two cores.
const PARTS = [0, 1, 2];
const SEQUENCES_PER_PART = 400;
// A limit of their own, which only ends a hang: a sequence takes some 50 ms on two cores.
const PART_LIMIT_MS = 60_000 + 250 * Number(process.env.FC_NUM_RUNS ?? SEQUENCES_PER_PART);

describe("two tabs on the sign-out road", () => {
  it.each(PARTS)("keep every session ended or pending where it can end, say only what is true, keep tokens in their tab and always offer a way out (part %i)", async (part) => {
    await fc.assert(fc.asyncProperty(signedInAtStart, steps, play), fcParams({ numRuns: SEQUENCES_PER_PART, chunk: part }));
  }, PART_LIMIT_MS);
});

const step = (name: StepName, tab: string, fault: Fault = null) => new TabStep(name, tab, fault);

// Sequences the generator found, kept as they were shrunk.
const FOUND: [string, string[], Step[]][] = [
  ["a sign-out of a session another tab already ended", ["A", "B"], [step("sign out other sessions", "B"), step("sign out", "A")]],
  ["\"Sign in again\" after another tab signed this one out", ["A", "B"], [step("sign out other sessions", "B"), step("act", "A"), step("sign in again", "A")]],
  ["two tabs signing out one after the other", ["A", "B"], [step("sign out", "A"), step("sign out", "B")]],
  ["a retry in the tab whose sign-out went unconfirmed", ["A"], [step("sign out", "A", { kind: "unavailable", route: "/auth/v1/logout" }), step("retry server sign-out", "A")]],
  ["a reload while the sign-out's user read was lost", ["A"], [step("sign out", "A", { kind: "lost_before", route: "/auth/v1/user" }), step("reload", "A")]],
  ["a cancelled sign-in after an unconfirmed sign-out", ["B"], [step("sign out", "B", { kind: "lost_before", route: "/auth/v1/user" }), step("continue with Google", "B"), step("return cancelled", "B")]],
  ["a sign-in after a sign-out whose logout answered 503", ["A"], [step("sign out", "A", { kind: "unavailable", route: "/auth/v1/logout" }), step("continue with Google", "A"), step("return signed in", "A")]],
  ["a reload while the logout's reply was on its way", ["A"], [step("sign out", "A", { kind: "late", route: "/auth/v1/logout" }), step("reload", "A")]],
  ["a sign-out after another tab ended this one's earlier and current sessions", ["B"], [
    step("continue with Google", "A"),
    step("return signed in", "A"),
    step("sign out", "A", { kind: "lost_before", route: "/auth/v1/user" }),
    step("continue with Google", "A"),
    step("return signed in", "A", { kind: "lost_before", route: "/auth/v1/user" }),
    step("sign out other sessions", "B"),
    step("sign out", "A"),
  ]],
  ["a sign-in over a session whose account read the service refused by its clock", ["A"], [
    new Skew(1800),
    new Pass(30),
    step("reload", "A"),
    step("continue with Google", "A"),
    step("return signed in", "A"),
  ]],
  ["a confirmed sign-out while an earlier one is still unconfirmed", ["A"], [
    step("sign out", "A", { kind: "lost_before", route: "/auth/v1/logout" }),
    step("continue with Google", "A"),
    step("return signed in", "A", { kind: "lost_before", route: "/auth/v1/user" }),
    step("sign out", "A"),
  ]],
];

describe("sequences the generator found", () => {
  it.each(FOUND)("%s", async (_name, atStart, sequence) => {
    const world = new SignOutWorld(channels);
    await world.begin(atStart);
    for (const found of sequence) {
      expect(found.check(world), `${found} is possible`).toBe(true);
      await found.run(world, world);
    }
  });
});
