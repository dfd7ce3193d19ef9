// The step-up dialog's decisions, without React: its state, the events of the load, the
// selection, the code and the ways out, and for each the next state and what is sent.
import { reasonText } from "../../bridge/reason-text";
import { isSessionError } from "../../messages/session-errors";
import type { Factor } from "../../security/factor-operations";
import type { SecurityStatus } from "../../security/trust-record";
import { factorErrorText } from "../../security/verification-failure";

export type StepUpState =
  | { step: "loading" }
  | { step: "failure"; error: string }
  /** Loaded: the verified factors among the trusted ones, possibly none. */
  | { step: "usable"; status: SecurityStatus; usable: Factor[]; selected: string | null }
  | { step: "complete" };

export type StepUpEvent =
  | { event: "loaded"; factors: Factor[]; status: SecurityStatus }
  | { event: "load_failed"; reason: unknown }
  | { event: "selected"; factorId: string }
  | { event: "code_verified" }
  /** "Close", Escape, the code entry's cancel or "Back to …". */
  | { event: "left" };

export type StepUpSend = { request: "report_error"; reason: unknown } | { request: "close" } | { request: "verified" };

export interface StepUpStep {
  state: StepUpState;
  send: StepUpSend[];
}

export const OPENED: StepUpState = { step: "loading" };

/** The factor the code is entered for: the one selected while it is usable, else the first. */
export function selectedFactor(state: StepUpState): string | undefined {
  if (state.step !== "usable") return undefined;
  const { selected, usable } = state;
  return selected !== null && usable.some((factor) => factor.id === selected) ? selected : usable[0]?.id;
}

export function stepUpNext(state: StepUpState, happened: StepUpEvent): StepUpStep {
  const stay = (next: StepUpState, ...send: StepUpSend[]): StepUpStep => ({ state: next, send });
  switch (happened.event) {
    case "loaded": {
      const trusted = new Set(happened.status.factor_trust.trusted_factors.map((factor) => factor.factor_id));
      const usable = happened.factors.filter((factor) => factor.status === "verified" && trusted.has(factor.id));
      return stay({ step: "usable", status: happened.status, usable, selected: null });
    }
    case "load_failed": {
      const text = reasonText(happened.reason);
      if (text === "obsolete_request") return stay(state);
      if (isSessionError(text)) return stay(state, { request: "report_error", reason: happened.reason });
      return stay({ step: "failure", error: factorErrorText(happened.reason) });
    }
    case "selected":
      return stay(state.step === "usable" ? { ...state, selected: happened.factorId } : state);
    case "code_verified":
      return stay({ step: "complete" });
    case "left":
      // Once verified, every way out answers the refusal that opened the dialog.
      return stay(state, { request: state.step === "complete" ? "verified" : "close" });
  }
}
