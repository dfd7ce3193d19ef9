// "Verify it's you": opened by an action answered "mfa_required". It verifies a code and then
// leaves the person to repeat the action; nothing is resent from here.
import { useId, useState, type RefObject } from "react";
import { Button, Dialog, Heading, Text } from "../../design";
import { CodeEntry } from "../../security/CodeEntry";
import { FactorSelect } from "../../security/FactorSelect";
import { actionLabel, noFactorText } from "./step-up-texts";
import { useStepUpFactors } from "./useStepUpFactors";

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
  const { loading, error, status, usable } = useStepUpFactors(sessionError);
  const [chosen, setChosen] = useState<string | null>(null);
  const [done, setDone] = useState(false);
  const factorId = chosen !== null && usable.some((factor) => factor.id === chosen) ? chosen : usable[0]?.id;

  const body = () => {
    if (done) {
      return (
        <>
          <Text role="status">{`Verification complete for ${label}. Nothing was submitted automatically — return to your task and continue it to finish.`}</Text>
          <div className="modal-actions">
            <Button variant="primary" onClick={verified}>{`Back to ${label}`}</Button>
          </div>
        </>
      );
    }
    if (error !== "") {
      return (
        <>
          <Text role="alert">{error}</Text>
          <div className="modal-actions">
            <Button onClick={close}>Close</Button>
          </div>
        </>
      );
    }
    if (loading || status === null) return <Text role="status">Checking your authenticator…</Text>;
    if (factorId === undefined) {
      const { text, button } = noFactorText(label, status);
      return (
        <>
          <Text>{text}</Text>
          <div className="modal-actions">
            <Button onClick={close}>Close</Button>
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
          <FactorSelect label="Authenticator" selectLabel="Authenticator to verify with" factors={usable} value={factorId} change={setChosen} />
        )}
        <CodeEntry
          key={factorId}
          factorId={factorId}
          submitLabel="Verify code"
          onVerified={() => setDone(true)}
          onCancel={close}
          sessionError={sessionError}
        />
      </>
    );
  };

  return (
    // Once verified, leaving by any road answers the refusal that opened the dialog.
    <Dialog labelledBy={titleId} close={done ? verified : close} className="modal step-up" returnFocus={opener}>
      <Heading id={titleId}>Verify it's you</Heading>
      {body()}
    </Dialog>
  );
}
