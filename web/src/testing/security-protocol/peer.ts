// The service as the generated sequences see it: every request the page sends through the
// bridge meets the outcome the sequence drew for it (answered, refused, lost before or after the
// service acted, a session error, answered after the next step or the one after it, or the keyring
// failing to save), and is recorded for the properties.
import { queueFault, resetFaults } from "../../../../testing/backend/faults.mjs";
import type { MockReply } from "../mock-bridge";

export const OUTCOMES = ["answered", "refused", "lost_before", "lost_after", "session_error", "late", "later", "keyring"] as const;
export type Outcome = (typeof OUTCOMES)[number];

/** The native account: each bridge command carried out against the stand-in. */
export interface NativeSide {
  handle(command: string, args: Record<string, unknown>): Promise<MockReply>;
  /** Whether saving a session in the keyring fails. */
  keyringFails(fails: boolean): void;
  /** The session ends: the native side no longer holds it, and the service has revoked it. */
  endSession(): Promise<void>;
}

// The stand-in route a command's request goes to, where its faults are scripted.
function routeOf(command: string, args: Record<string, unknown>): { route: string; action?: string } | null {
  switch (command) {
    case "api_call":
      return { route: "/functions/v1/api", action: String(args.action) };
    case "mfa_list":
      return { route: "/auth/v1/user" };
    case "mfa_enroll":
      return { route: "/auth/v1/factors" };
    case "mfa_challenge":
      return { route: `/auth/v1/factors/${String(args.factorId)}/challenge` };
    case "mfa_verify":
      return { route: `/auth/v1/factors/${String(args.factorId)}/verify` };
    case "mfa_unenroll":
      return { route: `/auth/v1/factors/${String(args.factorId)}` };
    default:
      return null;
  }
}

const trustRefusal = (error: string) => ({ status: 409, body: { error } });
const authRefusal = (status: number, error_code: string) => ({ status, body: { code: status, error_code, msg: error_code } });

// A refusal the service gives for each request, where it did nothing.
function refusalOf(command: string, args: Record<string, unknown>): Record<string, unknown> | null {
  switch (command === "api_call" ? String(args.action) : command) {
    case "mfa_trust_begin":
      return trustRefusal("trust_freshness_required");
    case "mfa_trust_bind":
      return trustRefusal("trust_conflict");
    case "mfa_trust_commit":
      return trustRefusal("trust_bind_required");
    case "mfa_trust_cancel":
    case "mfa_trust_status":
      return trustRefusal("trust_stale_session");
    case "security_status":
      // A reply that breaks the status rules: the page reads it as a failure.
      return { status: 200, body: { enforced: true } };
    case "mfa_list":
      return { status: 503, body: {} };
    case "mfa_enroll":
      return authRefusal(422, "mfa_factor_name_conflict");
    case "mfa_challenge":
      return authRefusal(422, "mfa_factor_not_found");
    case "mfa_verify":
      return authRefusal(422, "mfa_verification_failed");
    case "mfa_unenroll":
      return authRefusal(403, "insufficient_aal");
    default:
      return null;
  }
}

export interface SentRequest {
  target: string;
  args: Record<string, unknown>;
  payload: Record<string, unknown>;
  outcome: Outcome;
  /** What the page got. */
  delivered?: MockReply;
  done: boolean;
  /** Held back, to be answered after the person's next step. */
  held: boolean;
  /** Which load of the page sent it: a reload or sign-out starts a new one. */
  page: number;
}

export interface PeerWatcher {
  /** A request is about to be sent; the requests still out are given. */
  sending(request: SentRequest, out: readonly SentRequest[]): void;
  /** The service answered a request, whether or not the page gets the answer. */
  answered(request: SentRequest): void;
}

export class Peer {
  readonly sent: SentRequest[] = [];
  private outcomes: Outcome[] = [];
  // Answers held back: for after the next step, and for after the one after it.
  private held: Array<() => Promise<void>> = [];
  private heldBefore: Array<() => Promise<void>> = [];
  private heldLonger: Array<() => Promise<void>> = [];
  /** The page's load now. */
  page = 0;

  constructor(
    private readonly native: NativeSide,
    private readonly watcher: PeerWatcher,
  ) {}

  /** The outcomes of the requests the next step sends, in order; the rest are answered. */
  drawFor(outcomes: readonly Outcome[]): void {
    this.outcomes = [...outcomes];
    this.heldBefore = this.held;
    this.held = this.heldLonger;
    this.heldLonger = [];
  }

  /** Answers the requests held back in the step before this one. */
  async answerLate(): Promise<void> {
    const waiting = this.heldBefore;
    this.heldBefore = [];
    for (const answer of waiting) await answer();
  }

  /** Answers everything held, the service acting on each now. */
  async answerAll(): Promise<void> {
    this.outcomes = [];
    while (this.held.length + this.heldBefore.length + this.heldLonger.length > 0) {
      const waiting = [...this.heldBefore, ...this.held, ...this.heldLonger];
      this.held = [];
      this.heldBefore = [];
      this.heldLonger = [];
      for (const answer of waiting) await answer();
    }
  }

  /** Requests on their way, not held back. */
  running(): number {
    return this.sent.filter((request) => !request.done && !request.held).length;
  }

  out(): SentRequest[] {
    return this.sent.filter((request) => !request.done);
  }

  call(command: string, args: Record<string, unknown>): Promise<MockReply> {
    const target = command === "api_call" ? `api_call:${String(args.action)}` : command;
    const payload = (command === "api_call" ? args.payload : args) as Record<string, unknown>;
    const outcome = this.outcomes.shift() ?? "answered";
    const request: SentRequest = { target, args, payload: payload ?? {}, outcome, done: false, held: outcome === "late" || outcome === "later", page: this.page };
    this.watcher.sending(request, this.out());
    this.sent.push(request);
    const act = async () => {
      request.held = false;
      const route = routeOf(command, args);
      const fault = outcome === "lost_before" ? { drop: true } : outcome === "lost_after" ? { commit_then_drop: true } : outcome === "refused" ? refusalOf(command, args) : null;
      if (route !== null && fault !== null) queueFault({ ...route, ...fault });
      if (outcome === "session_error") await this.native.endSession();
      const keyring = outcome === "keyring" && (command === "mfa_verify" || command === "mfa_retry_persistence");
      if (keyring) this.native.keyringFails(true);
      try {
        request.delivered = await this.native.handle(command, args);
      } finally {
        if (keyring) this.native.keyringFails(false);
        // A fault the request never reached must not meet a later one.
        resetFaults();
      }
      request.done = true;
      this.watcher.answered(request);
      return request.delivered;
    };
    if (outcome !== "late" && outcome !== "later") return act();
    return new Promise((resolve) => {
      (outcome === "late" ? this.held : this.heldLonger).push(async () => resolve(await act()));
    });
  }
}
