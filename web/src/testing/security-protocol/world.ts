// One generated sequence's world: the Security page on the mock bridge, the native account
// behind it on the in-process stand-in, the outcomes the sequence draws, and the properties
// checked after every step.
import { act } from "react";
import { vi } from "vitest";
import { raiseSignInEpoch } from "../../client/state";
import { openSecurityPage, type SecurityPage } from "./page";
import { Peer, type NativeSide, type Outcome } from "./peer";
import { Properties, type StepRecord } from "./properties";
import { button, screenState, shown, shownTexts, topDialog } from "./screen";
import { ServiceView } from "./service";
import type { Start } from "./steps";
import { startAccount } from "./account";

export interface Account {
  native: NativeSide;
  userId: string;
  sessionId(): string;
  /** Whether the native side holds no session. */
  signedOut(): boolean;
  /** The native side signs in afresh: a new session of the same account. */
  signIn(): Promise<void>;
  /** The code an authenticator app shows now for the factor. */
  code(factorId: string): Promise<string>;
  /** Another signed-in session of the same account. */
  second: SecondSession;
}

export interface SecondSession {
  removeFactor(factorId: string): Promise<void>;
  addVerifiedFactor(name: string): Promise<void>;
  cancelPending(): Promise<void>;
}

const CODE_STEP_MS = 30_000;
const SETTLE_ROUNDS = 400;

export class World {
  readonly peer: Peer;
  readonly properties: Properties;
  readonly service: ServiceView;
  private page: SecurityPage | null = null;
  private record: StepRecord | null = null;
  private added = 0;

  constructor(readonly account: Account) {
    this.service = new ServiceView(account.userId, account.sessionId);
    this.properties = new Properties(this.service);
    this.peer = new Peer(account.native, {
      sending: (request, out) => this.properties.sending(request, out),
      answered: (request) => this.properties.answered(request),
    });
  }

  async open(): Promise<void> {
    this.page = openSecurityPage({
      notice: (text) => this.record?.notices.push(text),
      signIn: async () => {
        this.pageLost();
        await this.account.signIn();
      },
    });
    await this.settle();
  }

  /** Unmounts the page and lets what it still had running end, before the next sequence's world. */
  async close(): Promise<void> {
    this.page?.unmount();
    this.page = null;
    await this.peer.answerAll();
    await this.settle();
    window.__mockBridge!.route(null);
    document.body.innerHTML = "";
  }

  /** Lets the page and the service run until every request not held back has its answer. */
  async settle(): Promise<void> {
    let quiet = 0;
    for (let round = 0; round < SETTLE_ROUNDS && quiet < 3; round += 1) {
      await act(() => new Promise<void>((resolve) => setImmediate(resolve)));
      quiet = this.peer.running() === 0 ? quiet + 1 : 0;
    }
  }

  /** What each step did on the page, for the report of a failure. */
  readonly log: string[] = [];

  async step(name: string, outcomes: readonly Outcome[], perform: () => Promise<string>): Promise<void> {
    const start = this.peer.sent.length;
    this.peer.drawFor(outcomes);
    const record: StepRecord = { pressed: null, pressedIn: null, shownBefore: shown(), textsBefore: shownTexts(), notices: [], requests: [] };
    this.record = record;
    const did = await perform();
    this.log.push(`${name}${did === "" ? " (nothing to do)" : ` → ${did}`}`);
    await this.settle();
    await this.peer.answerLate();
    await this.settle();
    record.requests = this.peer.sent.slice(start);
    if (this.peer.out().length === 0) this.properties.atRest(record, shown());
    else this.properties.throwIfFailed();
  }

  pressed(label: string): void {
    if (this.record === null) return;
    this.record.pressed = label;
    this.record.pressedIn = screenState();
    const dialog = topDialog();
    if (label === "Remove authenticator" && dialog?.classList.contains("security-remove") && dialog.textContent?.includes("sensitive actions stay locked")) {
      this.properties.excuses.removedLastKnowingly = true;
    }
  }

  /** A right code for the factor the code entry asks about (a code step later), or a wrong one. */
  async code(right: boolean): Promise<string> {
    const challenge = this.peer.sent.filter((request) => request.target === "mfa_challenge").at(-1);
    const factorId = String(challenge?.args.factorId ?? "");
    // A factor removed meanwhile has no right code: any code is a wrong one.
    const known = this.service.factors().some((factor) => factor.id === factorId);
    if (right && known) {
      await this.advance(CODE_STEP_MS);
      return this.account.code(factorId);
    }
    const wrong = known ? await this.account.code(factorId) : "000000";
    return wrong === "000000" ? "111111" : "000000";
  }

  private pageLost(): void {
    this.peer.page += 1;
    this.properties.pageLost();
  }

  async signOut(): Promise<void> {
    this.pageLost();
    await this.account.signIn();
    act(() => raiseSignInEpoch());
  }

  reload(): void {
    this.pageLost();
    this.page?.reload();
  }

  private async advance(ms: number): Promise<void> {
    await act(async () => {
      vi.advanceTimersByTime(ms);
    });
  }

  async moveTime(to: "challenge" | "authorisation" | "freshness", side: "before" | "after"): Promise<string> {
    const seconds = this.edge(to);
    if (seconds === null) return "";
    const target = seconds * 1000 + (side === "before" ? -1500 : 1500);
    const ms = target - Date.now();
    if (ms <= 0) return "";
    await this.advance(ms);
    return `${Math.round(ms / 1000)} s on`;
  }

  private edge(to: "challenge" | "authorisation" | "freshness"): number | null {
    if (to === "challenge") {
      const answered = this.peer.sent.filter((request) => request.target === "mfa_challenge" && request.delivered && "ok" in request.delivered).at(-1);
      const reply = answered?.delivered && "ok" in answered.delivered ? (answered.delivered.ok as { expires_at?: number }) : null;
      return reply?.expires_at ?? null;
    }
    if (to === "authorisation") return this.service.newestOpen()?.expiresAt ?? null;
    return this.service.fresh().freshUntil;
  }

  async secondSession(change: "removes a factor" | "adds a factor" | "cancels the set-up", pick: number): Promise<string> {
    this.properties.excuses.secondSession = true;
    if (change === "adds a factor") {
      this.added += 1;
      await this.account.second.addVerifiedFactor(`Other ${this.added}`);
      return `added "Other ${this.added}"`;
    }
    if (change === "cancels the set-up") {
      await this.account.second.cancelPending();
      return "cancelled the pending set-up";
    }
    const factors = this.service.factors();
    if (factors.length === 0) return "";
    const factor = factors[pick % factors.length];
    await this.account.second.removeFactor(factor.id);
    return `removed "${factor.friendly_name ?? "Authenticator app"}"`;
  }

  /** The end of a sequence: everything answered, then one "Refresh status" must bring agreement. */
  async end(): Promise<void> {
    await this.peer.answerAll();
    await this.settle();
    await this.peer.answerAll();
    await this.settle();
    this.properties.throwIfFailed();
    const refresh = () => {
      const shown = button("Refresh status");
      if (topDialog() !== null || shown === null || shown.disabled) return false;
      act(() => shown.click());
      return true;
    };
    // A session that ended must have been said: the person signs in again, then refreshes.
    if (button("Sign in again") === null && this.account.signedOut()) {
      if (!refresh()) return;
      await this.settle();
    }
    const signIn = button("Sign in again");
    if (signIn !== null && topDialog() === null) {
      act(() => signIn.click());
      await this.settle();
    }
    if (this.account.signedOut()) this.properties.fail("a way out", "the session ended and nothing asks the person to sign in again");
    if (!refresh()) return;
    await this.settle();
    this.properties.agree();
  }
}


/** A world for one sequence: the account at its start, the page open on it. */
export async function openWorld(start: Start): Promise<World> {
  const world = new World(await startAccount(start));
  window.__mockBridge!.route((command, args) => (command === "api_call" || command.startsWith("mfa_") ? world.peer.call(command, args) : undefined));
  await world.open();
  return world;
}
