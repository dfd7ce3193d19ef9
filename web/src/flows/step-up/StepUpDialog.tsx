// "Verify it's you": opened by an action answered "mfa_required". It verifies a code and then
// leaves the person to repeat the action; nothing is resent from here.
import { useId, useState, type RefObject } from "react";
import { Button, Dialog, Heading, Text } from "../../design";
import { CodeEntry } from "../../security/CodeEntry";
import { FactorSelect } from "../../security/FactorSelect";
import { actionLabel, noFactorText } from "./step-up-texts";
import { selectedFactor } from "./step-up-steps";
import { useStepUp } from "./useStepUp";

export interface StepUpDialogProps {
  action: string;
  close(): void;
  verified(): void;
  goToSecurity(): void;
  sessionError(failure: unknown): void;
  /** The control whose operation was answered "mfa_required". */
  trigger?: RefObject<HTMLElement | null>;
}

export function StepUpDialog({ action, close, verified, goToSecurity, sessionError, trigger }: StepUpDialogProps) {
  const titleId = useId();
  // Focus goes back to that control when the page lost focus while it was disabled (some web
  // views drop it), else to what has focus now.
  const [opener] = useState(() => (document.activeElement === document.body ? (trigger?.current ?? null) : null));
  const label = actionLabel(action);
  const { state, run } = useStepUp({ close, verified, sessionError });
  const leave = () => run({ event: "left" });

  const body = () => {
    if (state.step === "complete") {
      return (
        <>
          <Text role="status">{`Verification complete for ${label}. Nothing was submitted automatically — return to your task and continue it to finish.`}</Text>
          <div className="modal-actions">
            <Button variant="primary" onClick={leave}>{`Back to ${label}`}</Button>
          </div>
        </>
      );
    }
    if (state.step === "failure") {
      return (
        <>
          <Text role="alert">{state.error}</Text>
          <div className="modal-actions">
            <Button onClick={leave}>Close</Button>
          </div>
        </>
      );
    }
    if (state.step === "loading") return <Text role="status">Checking your authenticator…</Text>;
    const { status, usable } = state;
    const factorId = selectedFactor(state);
    if (factorId === undefined) {
      const { text, button } = noFactorText(label, status);
      return (
        <>
          <Text>{text}</Text>
          <div className="modal-actions">
            <Button onClick={leave}>Close</Button>
            <Button variant="primary" onClick={goToSecurity}>
              {button}
            </Button>
          </div>
        </>
      );
    }
    return (
      <>
        <Text>{`Confirm a six-digit code from your authenticator to continue with ${label}. This does not change how you sign in.`}</Text>
        {usable.length > 1 && (
          <FactorSelect label="Authenticator" selectLabel="Authenticator to verify with" factors={usable} value={factorId} change={(factorId) => run({ event: "selected", factorId })} />
        )}
        <CodeEntry
          key={factorId}
          factorId={factorId}
          submitLabel="Verify code"
          onVerified={() => run({ event: "code_verified" })}
          onCancel={leave}
          sessionError={sessionError}
        />
      </>
    );
  };

  return (
    <Dialog labelledBy={titleId} close={leave} className="modal step-up" returnFocus={opener}>
      <Heading id={titleId}>Verify it's you</Heading>
      {body()}
    </Dialog>
  );
}
