// The add dialog: a first authenticator, or a backup one after a current verification.
import { useId, useState } from "react";
import { reasonText } from "../../bridge/reason-text";
import { isSessionError } from "../../messages/session-errors";
import { Button, Dialog, Field, Heading, Input, Text } from "../../design";
import { cleanName, defaultAuthenticatorName, NAME_LIMIT } from "../authenticator-name";
import { CodeEntry } from "../CodeEntry";
import { FactorSelect } from "../FactorSelect";
import { CONFIRMATION_MISSING, CONFIRMATION_UNAVAILABLE } from "../factor-operations";
import { readStatus } from "../trust-actions";
import { isFresh } from "../trust-record";
import { factorErrorText } from "../verification-failure";
import * as texts from "./setup-texts";
import type { SecurityOverview } from "./useSecurityOverview";
import type { Setup } from "./useSetup";

interface AddDialogProps {
  overview: SecurityOverview;
  setup: Setup;
  sessionError(failure: unknown): void;
}

const LIST_UNAVAILABLE = "Your authenticator list is not available right now. Retry below.";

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

  const backupChain = () => void setup.runChain(cleanName(name), "backup");

  /**
   * Reads the status and goes on by whether the session is freshly verified. A failed read shows
   * its own text, where no code was entered; after a code, the check offers its retry.
   */
  const whenFresh = async (fresh: () => void, otherwise: () => void, afterCode = false) => {
    setChecking(true);
    setCheckFailed(false);
    try {
      const current = await readStatus();
      if (isFresh(current, Date.now())) return fresh();
      otherwise();
    } catch (reason) {
      if (isSessionError(reasonText(reason))) return sessionLost(reason);
      setCheckFailed(afterCode);
      setMessage(afterCode ? CONFIRMATION_UNAVAILABLE : factorErrorText(reason));
    } finally {
      setChecking(false);
    }
  };

  const submitName = () => {
    const label = cleanName(name);
    if (label === "") return setMessage("Enter a name for this authenticator.");
    if (!overview.listReady) return setMessage(LIST_UNAVAILABLE);
    if (trusted.length === 0) {
      if (status !== null && status.factor_trust.bootstrap === "eligible" && !status.enrolled) return void setup.runChain(label, "first_setup");
      return setMessage(
        status?.factor_trust.recovery
          ? "Authenticator setup needs Support recovery before another setup can start."
          : "This account cannot start first-factor setup in its current security state. Refresh and contact Support if it persists.",
      );
    }
    void whenFresh(backupChain, () => {
      setMessage("");
      setup.setAddState("verify");
    });
  };

  const verified = () =>
    void whenFresh(
      () => {
        setMessage("");
        setup.setAddState("ready");
      },
      () => {
        setCheckFailed(true);
        setMessage(CONFIRMATION_MISSING);
      },
      true,
    );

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
              <Button variant="primary" disabled={busy} onClick={() => void whenFresh(backupChain, () => {
                setCodeRound((round) => round + 1);
                setup.setAddState("verify");
                setMessage("The verification window has passed. Enter a new code from an authenticator that already works.");
              })}>
                Continue to setup
              </Button>
            </div>
          </>
        );
      case "trust_retry":
        return (
          <>
            <Text role="status">{texts.RETRY_LINES[setup.phaseShown]}</Text>
            {setup.hasEnrollment() && <Text>{texts.DETAILS_HIDDEN}</Text>}
            <div className="modal-actions">
              <Button disabled={busy} onClick={close}>
                Cancel
              </Button>
              {setup.phaseShown === "bind" && setup.hasEnrollment() && (
                <Button disabled={busy} onClick={() => void setup.checkSetupStatus()}>
                  Check setup status
                </Button>
              )}
              {setup.phaseShown !== "enroll" && (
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
