// The named properties every generated sequence is held to, checked after each step: a way out,
// no lock-out made by the page, one attempt at a time, true words, and agreement. A failure
// names its property, so that the shrunk sequence says what went wrong.
import type { PeerWatcher, SentRequest } from "./peer";
import { enabledButtons, label, screenState, shownTexts, WAY_OUT, type ScreenState } from "./screen";
import type { ServiceView } from "./service";

export class PropertyFailure extends Error {
  constructor(
    readonly property: string,
    detail: string,
  ) {
    super(`${property}: ${detail}`);
  }
}

/** What the sequence did that may excuse an account left without a trusted authenticator. */
export interface Excuses {
  /** The person removed the last trusted one from a dialog that said it is the last one. */
  removedLastKnowingly: boolean;
  /** A second session of the account changed its authenticators. */
  secondSession: boolean;
}

interface TrueWord {
  text: string;
  /** Compared as the start of a shown text. */
  prefix?: boolean;
  needs: string;
  holds(facts: Facts): boolean;
}

interface Facts {
  service: ServiceView;
  authorizations: readonly string[];
  chosenForRemoval: string | null;
  lastCommitFactor: string | null;
  lastRemovedFactor: string | null;
}

const READS = ["api_call:security_status", "mfa_list"];

const anyOpen = (facts: Facts) => facts.service.openAuthorizations(facts.authorizations).length > 0;

/** The checked texts, each with the fact it needs to be true after it is shown. */
export const TRUE_WORDS: readonly TrueWord[] = [
  {
    text: "Authenticator removed. Your other authenticators still verify sensitive actions.",
    needs: "a trusted authenticator remains",
    holds: ({ service }) => service.trusted().length > 0,
  },
  {
    text: "Authenticator removed. Before the service next asks for a verification code, set up a new authenticator here.",
    prefix: true,
    needs: "no trusted authenticator remains",
    holds: ({ service }) => service.trusted().length === 0,
  },
  {
    text: "Choose which authenticator to remove. The others keep working.",
    needs: "a trusted authenticator besides the one chosen",
    holds: ({ service, chosenForRemoval }) => service.trusted().some((id) => id !== chosenForRemoval),
  },
  {
    text: "First verify with a code from an authenticator you still have",
    prefix: true,
    needs: "a trusted authenticator to verify with",
    holds: ({ service }) => service.trusted().length > 0,
  },
  {
    text: "Authenticator saved. Sensitive actions will ask for your code when the service requires it.",
    needs: "the set-up's authenticator is trusted",
    holds: ({ service, lastCommitFactor }) => lastCommitFactor !== null && service.trusted().includes(lastCommitFactor),
  },
  {
    text: "Setup cancelled. You can set up an authenticator anytime.",
    needs: "no set-up authorisation left open",
    holds: (facts) => !anyOpen(facts),
  },
  {
    text: "The expired setup was removed. You can set up an authenticator again.",
    needs: "no set-up authorisation left open",
    holds: (facts) => !anyOpen(facts),
  },
  {
    text: "The unfinished setup was removed.",
    needs: "the removed authenticator is gone",
    holds: ({ service, lastRemovedFactor }) => !service.factors().some((factor) => factor.id === lastRemovedFactor),
  },
  {
    text: "An authenticator change is already waiting. Finish or cancel it first.",
    needs: "a set-up authorisation is open",
    holds: (facts) => anyOpen(facts),
  },
  {
    text: "Verified. You can now remove the authenticator.",
    needs: "the session is freshly verified",
    holds: ({ service }) => service.fresh().fresh,
  },
  {
    text: "Scan this code with your authenticator app, then enter the six-digit code it shows.",
    needs: "the set-up's authorisation is open",
    holds: (facts) => anyOpen(facts),
  },
];

const ENROLMENT_TEXT = TRUE_WORDS.at(-1)!.text;

export interface StepRecord {
  /** The label of the control pressed, if the step pressed one, and the state it was pressed in. */
  pressed: string | null;
  pressedIn: ScreenState | null;
  shownBefore: string;
  textsBefore: Set<string>;
  notices: string[];
  requests: SentRequest[];
}

export class Properties implements PeerWatcher {
  readonly excuses: Excuses = { removedLastKnowingly: false, secondSession: false };
  /** Authorisations the page began, as the service answered them. */
  readonly authorizations: string[] = [];
  /** Authorisations the page lost with a sign-out or a reload. */
  readonly lost = new Set<string>();
  private readonly cancelIds = new Map<string, Set<string>>();
  private readonly beginIds = new Set<string>();
  /** The factor each bind asked to hold for its authorisation (an expired record no longer names it). */
  private readonly boundFactors = new Map<string, string>();
  private readonly expiredUnsaved = new Set<string>();
  private failure: PropertyFailure | null = null;
  lastCommit: SentRequest | null = null;
  /** What the page shown has still to read to know the service: since it loaded, or an earlier load's request landed. */
  private unread = new Set<string>();
  /** What the page shown has still to read since an earlier load's request changed the service: until then its words may be stale, as after a second session. */
  private unseen = new Set<string>();
  /** The page's load now (see SentRequest.page). */
  page = 0;
  lastRemovedFactor: string | null = null;

  constructor(private readonly service: ServiceView) {}

  fail(property: string, detail: string) {
    this.failure ??= new PropertyFailure(property, detail);
  }

  /** One attempt at a time: checked as each request leaves. */
  sending(request: SentRequest, out: readonly SentRequest[]): void {
    if (!request.target.startsWith("api_call:mfa_trust_")) return;
    const { authorization_id: authorization, request_id: requestId } = request.payload as { authorization_id?: string; request_id?: string };
    const key = authorization ?? (request.target === "api_call:mfa_trust_begin" ? `begin ${requestId}` : undefined);
    if (key !== undefined && !(authorization !== undefined && this.lost.has(authorization))) {
      // A request of a page load since left (a reload, a sign-out) still runs, and the new load cannot know it.
      const twin = out.find((other) => other.page === request.page && other.target.startsWith("api_call:mfa_trust_") && ((other.payload.authorization_id as string | undefined) ?? `begin ${String(other.payload.request_id)}`) === key);
      if (twin) this.fail("one attempt at a time", `${request.target} sent while ${twin.target} of the same authorisation is out`);
    }
    // A new attempt waits for the one before it to be cancelled.
    if (request.target === "api_call:mfa_trust_begin" && !this.beginIds.has(String(requestId))) {
      const cleanup = out.find((other) => other.page === request.page && (other.target === "api_call:mfa_trust_cancel" || other.target === "api_call:mfa_trust_begin"));
      if (cleanup) this.fail("one attempt at a time", `a new set-up begins while ${cleanup.target} of the one before is out`);
    }
    if (request.target === "api_call:mfa_trust_begin") this.beginIds.add(String(requestId));
    if (request.target === "api_call:mfa_trust_cancel" && authorization !== undefined && requestId !== undefined) {
      const ids = this.cancelIds.get(authorization) ?? new Set();
      ids.add(requestId);
      this.cancelIds.set(authorization, ids);
      // A page that started over (sign-out, reload) cannot know the id its earlier load used.
      if (ids.size > 1 && !this.lost.has(authorization)) this.fail("one attempt at a time", `a second cancel request id for one authorisation`);
    }
    if (request.target === "api_call:mfa_trust_commit") this.lastCommit = request;
    if (request.target === "api_call:mfa_trust_bind" && authorization !== undefined) this.boundFactors.set(authorization, String(request.payload.factor_id));
  }

  /** Notes the authorisation a begin made, whether or not the page heard of it. */
  answered(request: SentRequest): void {
    const newest = this.service.newestOpen();
    if (newest && !this.authorizations.includes(newest.id)) {
      this.authorizations.push(newest.id);
      // Begun by a page since reloaded: the page that is shown never knew of it.
      if (request.page !== this.page) this.lost.add(newest.id);
    }
    const reply = request.delivered;
    if (request.target === "mfa_unenroll" && reply && "ok" in reply) this.lastRemovedFactor = String(request.args.factorId);
    // A request of a page load since left changes the service under the page shown, which learns
    // of it with its next read of both the status and the list; a read that fails teaches nothing.
    if (request.page !== this.page) {
      this.unread = new Set(READS);
      this.unseen = new Set(READS);
    } else if (READS.includes(request.target)) {
      // A refused status read answers a body the page cannot read.
      const read = reply !== undefined && "ok" in reply && request.outcome !== "refused";
      if (read) this.unread.delete(request.target);
      else this.unread.add(request.target);
      if (read) this.unseen.delete(request.target);
    }
  }

  /** The page started over (a sign-out or a reload): what it held is no longer its to cancel. */
  pageLost(): void {
    this.page += 1;
    this.unread = new Set(READS);
    for (const id of this.service.openAuthorizations(this.authorizations)) {
      this.lost.add(id);
    }
  }

  private facts(): Facts {
    const select = document.querySelector<HTMLSelectElement>("dialog.security-remove select");
    const lastCommitAuthorization = this.lastCommit?.payload.authorization_id as string | undefined;
    return {
      service: this.service,
      authorizations: this.authorizations,
      chosenForRemoval: select?.value ?? this.service.verified()[0] ?? null,
      lastCommitFactor: lastCommitAuthorization ? this.service.authorization(lastCommitAuthorization).factorId : null,
      lastRemovedFactor: this.lastRemovedFactor,
    };
  }

  /** After a step, with no request of the page out. */
  atRest(step: StepRecord, shownAfter: string): void {
    this.wayOut(step, shownAfter);
    this.trueWords(step);
    this.noLockOut();
    this.cancelledOnce();
    this.throwIfFailed();
  }

  throwIfFailed(): void {
    if (this.failure) throw this.failure;
  }

  private wayOut(step: StepRecord, shownAfter: string) {
    const state = screenState();
    const counted = WAY_OUT[state];
    if (counted.length > 0 && !enabledButtons().some((button) => counted.includes(label(button)))) {
      const offered = enabledButtons().map(label);
      this.fail("a way out", `"${state}" offers none of ${counted.join(", ")} (enabled: ${offered.join(", ") || "nothing"})`);
    }
    // Only where the service agreed to everything: a refusal may rightly show the same words again.
    const agreed = step.requests.every((request) => request.outcome === "answered" && request.delivered !== undefined && "ok" in request.delivered);
    const counts = step.pressed !== null && step.pressedIn !== null && WAY_OUT[step.pressedIn].includes(step.pressed);
    if (counts && agreed && shownAfter === step.shownBefore) {
      this.fail("a way out", `pressing "${step.pressed}" changed nothing`);
    }
  }

  private trueWords(step: StepRecord) {
    const facts = this.facts();
    const now = shownTexts();
    const appeared = [...now].filter((text) => !step.textsBefore.has(text));
    const check = (shown: string, where: string) => {
      for (const word of TRUE_WORDS) {
        const matches = word.prefix ? shown.startsWith(word.text) : shown === word.text;
        if (matches && word.text !== ENROLMENT_TEXT && !this.excuses.secondSession && this.unseen.size === 0 && !word.holds(facts)) {
          this.fail("true words", `${where} "${word.text}" needs ${word.needs}`);
        }
      }
    };
    for (const text of appeared) check(text, "shown");
    for (const text of step.notices) check(text, "notice");
    // The enrolment's words stand as long as it is shown: they must stay true.
    const ownAuthorizations = this.authorizations.filter((id) => !this.lost.has(id));
    if (now.has(ENROLMENT_TEXT) && !this.excuses.secondSession && this.service.openAuthorizations(ownAuthorizations).length === 0) {
      this.fail("true words", `the enrolment on screen needs its set-up's authorisation open`);
    }
  }

  private noLockOut() {
    const { service } = this;
    if (service.bootstrap() !== "consumed" || service.trusted().length > 0) return;
    const { removedLastKnowingly, secondSession } = this.excuses;
    if (removedLastKnowingly || secondSession || this.endedUnsaved() || this.unread.size > 0) return;
    // The session ended: nothing can be finished before the person signs in again, which starts the page over.
    if (document.querySelector("[data-sign-in-prompt]") !== null) return;
    if (this.roadToFinish()) return;
    this.fail("no lock-out", `the account is left with ${service.verified().length} verified and no trusted authenticator`);
  }

  /**
   * The service ended a set-up's authorisation after its code was accepted and before it was
   * saved: its commit unanswered, or not yet sent because the save waited on the person. Until
   * then each rest is held to offering the road that saves it.
   */
  endedUnsaved(): boolean {
    const verified = new Set(this.service.verified());
    for (const [id, factorId] of this.boundFactors) {
      // Seen expired once, it stays so even when a cancel later marks it cancelled.
      if (this.service.authorization(id).state === "expired" && verified.has(factorId)) this.expiredUnsaved.add(id);
    }
    return this.expiredUnsaved.size > 0;
  }

  /** The page still offers to finish an open set-up: its code entry, its save, or its retry of saving. */
  private roadToFinish(): boolean {
    if (this.service.openAuthorizations(this.authorizations).length === 0) return false;
    if (document.querySelector(".security-enrollment input:not(:disabled), .security-resume input:not(:disabled)") !== null) return true;
    // Anywhere on the page: a dialog above it closes, and the road is there again.
    const roads = ["Retry saving authenticator", "Check setup status", "Retry saving", "Retry code request", "Start a new code"];
    return [...document.querySelectorAll("button")].some((button) => !button.disabled && roads.includes(label(button)));
  }

  private cancelledOnce() {
    const held = screenState() !== "at rest" || document.querySelector("dialog.security-add") !== null;
    if (held) return;
    const unfinished = new Set([...document.querySelectorAll('[aria-label="Unfinished setups"] li > span:first-child')].map((name) => name.textContent));
    for (const id of this.service.openAuthorizations(this.authorizations)) {
      if (this.lost.has(id)) continue;
      const { factorId } = this.service.authorization(id);
      const factor = this.service.factors().find((candidate) => candidate.id === factorId);
      if (factor && unfinished.has(factor.friendly_name ?? "Authenticator app")) continue;
      this.fail("exactly once", `an abandoned set-up authorisation (${this.service.authorization(id).state}) was never cancelled, and nothing offers to`);
    }
  }

  /** Agreement: after one "Refresh status" with every request answered, the lists match the service. */
  agree(): void {
    const listed = [...document.querySelectorAll('[aria-label="Authenticators"] li')].map((item) => ({
      name: item.querySelector("span")?.textContent ?? "",
      trusted: item.textContent?.includes("Ready for sensitive actions") ?? false,
    }));
    const factors = this.service.factors();
    const trusted = new Set(this.service.trusted());
    const expected = factors
      .filter((factor) => factor.status === "verified")
      .map((factor) => ({ name: factor.friendly_name ?? "Authenticator app", trusted: trusted.has(factor.id) }));
    const key = (entries: { name: string; trusted: boolean }[]) => JSON.stringify([...entries].sort((a, b) => a.name.localeCompare(b.name)));
    if (key(listed) !== key(expected)) this.fail("agreement", `listed ${key(listed)}, the service has ${key(expected)}`);
    if (document.querySelector(".security-enrollment") === null) {
      const unfinished = [...document.querySelectorAll('[aria-label="Unfinished setups"] li > span:first-child')].map((name) => name.textContent).sort();
      const expectedUnfinished = factors.filter((factor) => factor.status !== "verified").map((factor) => factor.friendly_name ?? "Authenticator app").sort();
      if (JSON.stringify(unfinished) !== JSON.stringify(expectedUnfinished)) {
        this.fail("agreement", `unfinished ${JSON.stringify(unfinished)}, the service has ${JSON.stringify(expectedUnfinished)}`);
      }
    }
    // An account left without a trusted authenticator is told so, and offered no code that cannot work.
    if (this.service.bootstrap() === "consumed" && trusted.size === 0 && factors.some((factor) => factor.status === "verified")) {
      const line = "An authenticator is set up, but no authenticator is confirmed for sensitive actions. Open Support if setup cannot be completed here.";
      if (!shownTexts().has(line)) this.fail("no lock-out", "an account without a trusted authenticator is not told so");
    }
    this.noLockOut();
    this.throwIfFailed();
  }
}
