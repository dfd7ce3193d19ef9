// The add dialog: a first authenticator, or a backup one after a current verification.
import { useId, useState } from "react";
import { useShown } from "../../hooks/useShown";
import { Button, Dialog, Field, Heading, Input, Text } from "../../design";
import { cleanName, defaultAuthenticatorName, NAME_LIMIT } from "../authenticator-name";
import { CodeEntry } from "../CodeEntry";
import { FactorSelect } from "../FactorSelect";
import { readStatus } from "../trust-actions";
import { isFresh } from "../trust-record";
import { addDialogNext, type AddDialogEvent, type AddDialogStep, type ReadAfter } from "./add-dialog-steps";
import * as texts from "./setup-texts";
import type { SecurityOverview } from "./useSecurityOverview";
import type { Setup } from "./useSetup";

interface AddDialogProps {
  overview: SecurityOverview;
  setup: Setup;
  sessionError(failure: unknown): void;
}

export function AddDialog({ overview, setup, sessionError }: AddDialogProps) {
  const titleId = useId();
  const { status, trusted, factors } = overview;
  const enrolled = status?.enrolled ?? false;
  const [name, setName] = useState(() => defaultAuthenticatorName((factors ?? []).map((factor) => factor.friendly_name), Date.now()));
  const [verifyWith, setVerifyWith] = useState(trusted[0]?.id ?? "");
  const [checking, setChecking] = useState(false);
  const [checkFailed, setCheckFailed] = useState(false);
  const [codeRound, setCodeRound] = useState(0);
  const { addState, message, setMessage, working } = setup;
  // A status read answered after the dialog went (the page reloaded, the section left) counts for nothing.
  const shown = useShown();
  const shownName = cleanName(name) || "the new one";
  const busy = working || checking;
  // A status read under way counts as working: the step it leads to must not outlive the dialog.
  const close = () => {
    if (!busy) void setup.closeAdd();
  };
  // A session error closes the dialog first: its sign-in prompt must not stand under a modal.
  const sessionLost = (failure: unknown) => {
    setup.closeForSignIn();
    sessionError(failure);
  };

  /** Runs what a step of the dialog asks: the chain, a status read, or the sign-in prompt. */
  const run = (step: AddDialogStep) => {
    const { dialog, checkFailed: failedNow, newCode, send } = step;
    if (dialog?.addState !== undefined) setup.setAddState(dialog.addState);
    if (dialog?.message !== undefined) setMessage(dialog.message);
    if (failedNow) setCheckFailed(true);
    if (newCode) setCodeRound((round) => round + 1);
    for (const request of send) {
      if (request.request === "set_up") void setup.runChain(request.label, request.mode);
      else if (request.request === "session_error") sessionLost(request.reason);
      else void readFreshness(request.after);
    }
  };

  const readFreshness = async (after: ReadAfter) => {
    setChecking(true);
    setCheckFailed(false);
    let answer: AddDialogEvent;
    try {
      answer = { event: "freshness_read", after, fresh: isFresh(await readStatus(), Date.now()) };
    } catch (reason) {
      answer = { event: "freshness_failed", after, reason };
    } finally {
      setChecking(false);
    }
    if (shown()) run(addDialogNext(cleanName(name), answer));
  };

  const submitName = () =>
    run(addDialogNext(cleanName(name), { event: "name_submitted", listReady: overview.listReady, trustedCount: trusted.length, status }));
  const verified = () => void readFreshness("code");

  const body = () => {
    switch (addState) {
      case "name":
        return (
          <form
            onSubmit={(event) => {
              event.preventDefault();
              submitName();
            }}
          >
            <Field label="Name" help={texts.NAME_HELP}>
              <Input value={name} maxLength={NAME_LIMIT} onChange={(event) => setName(event.target.value)} />
            </Field>
            {!overview.listReady && (
              <>
                <Text role="alert">Your authenticator list is not available right now, so setup cannot start safely. Retry below.</Text>
                <Button disabled={overview.loading} onClick={() => void overview.refresh()}>
                  Retry status
                </Button>
              </>
            )}
            <div className="modal-actions">
              <Button disabled={busy} onClick={close}>
                Cancel
              </Button>
              <Button type="submit" variant="primary" disabled={busy}>
                Continue
              </Button>
            </div>
          </form>
        );
      case "verify":
        return (
          <>
            <Text>{`Adding another authenticator needs a current verification. Enter a code from an authenticator that already works; the setup for ${shownName} continues right after.`}</Text>
            {trusted.length > 1 && (
              <FactorSelect label="Authenticator" factors={trusted} value={verifyWith} change={setVerifyWith} />
            )}
            {checkFailed ? (
              <div className="modal-actions">
                <Button disabled={busy} onClick={close}>
                  Cancel
                </Button>
                <Button variant="primary" disabled={busy} onClick={verified}>
                  Retry the check
                </Button>
              </div>
            ) : (
              <CodeEntry
                key={`${verifyWith}:${codeRound}`}
                factorId={verifyWith}
                submitLabel="Verify and continue"
                onVerified={verified}
                onCancel={close}
                sessionError={sessionLost}
              />
            )}
          </>
        );
      case "ready":
        return (
          <>
            <Text>{`Verified with your current authenticator. Continue to set up ${shownName} now — nothing is enrolled until you do.`}</Text>
            <div className="modal-actions">
              <Button disabled={busy} onClick={close}>
                Cancel
              </Button>
              <Button variant="primary" disabled={busy} onClick={() => void readFreshness("ready")}>
                Continue to setup
              </Button>
            </div>
          </>
        );
      case "trust_retry":
        return (
          <>
            {!setup.leaving() && <Text role="status">{texts.RETRY_LINES[setup.phaseShown]}</Text>}
            {setup.hasEnrollment() && <Text>{texts.DETAILS_HIDDEN}</Text>}
            <div className="modal-actions">
              <Button disabled={busy} onClick={close}>
                Cancel
              </Button>
              {setup.phaseShown === "bind" && setup.hasEnrollment() && !setup.leaving() && (
                <Button disabled={busy} onClick={() => void setup.checkSetupStatus()}>
                  Check setup status
                </Button>
              )}
              {setup.phaseShown !== "enroll" && !setup.leaving() && (
                <Button variant="primary" disabled={busy} onClick={setup.retry}>
                  {setup.phaseShown === "begin" ? "Retry starting setup" : "Retry setup"}
                </Button>
              )}
            </div>
          </>
        );
      default:
        return null;
    }
  };

  return (
    <Dialog labelledBy={titleId} close={close} className="modal security-add">
      <Heading id={titleId}>{enrolled ? "Add a backup authenticator" : "Set up an authenticator"}</Heading>
      {enrolled && <Text>{texts.BACKUP_INTRO}</Text>}
      {body()}
      {message !== "" && <Text role="alert">{message}</Text>}
      {working && <Text role="status">Starting setup…</Text>}
    </Dialog>
  );
}
