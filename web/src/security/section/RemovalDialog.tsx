// "Remove your authenticator?": removing a verified authenticator always follows a fresh
// verification with one the person still has.
import { useId, useState } from "react";
import { reasonText } from "../../bridge/reason-text";
import { Button, Dialog, Heading, Text } from "../../design";
import { isSessionError } from "../../messages/session-errors";
import { CodeEntry } from "../CodeEntry";
import { FactorSelect } from "../FactorSelect";
import { CONFIRMATION_MISSING, CONFIRMATION_UNAVAILABLE, removeVerified } from "../factor-operations";
import { readStatus } from "../trust-actions";
import { isFresh } from "../trust-record";
import { factorErrorText } from "../verification-failure";
import type { SecurityOverview } from "./useSecurityOverview";

export interface RemovalRequest {
  factorId: string | null;
  freshRequired: boolean;
}

interface RemovalDialogProps {
  overview: SecurityOverview;
  request: RemovalRequest;
  close(): void;
  removed(text: string): void;
  sessionError(failure: unknown): void;
}

const OTHERS_REMAIN = "Authenticator removed. Your other authenticators still verify sensitive actions.";
const LAST_TRUSTED =
  "This is the only authenticator confirmed for sensitive actions. After removing it, sensitive actions stay locked until you set up a new one here; if you cannot, contact Support for help with your account.";
const NONE_CAN_VERIFY =
  "No authenticator can verify this removal: none is confirmed for sensitive actions. Contact Support for help with your account.";
const LAST_REMOVED =
  "Authenticator removed. Before the service next asks for a verification code, set up a new authenticator here. If you lost your only authenticator, contact Support for help with your account.";

export function RemovalDialog({ overview, request, close, removed, sessionError }: RemovalDialogProps) {
  const titleId = useId();
  const { verified, trusted, untrusted, status } = overview;
  // A named authenticator is never swapped for another: when it is not verified, nothing is offered.
  // Without one, an authenticator that does not count for sensitive actions is the one proposed.
  const named = request.factorId;
  const initial = named === null ? ((untrusted[0] ?? verified[0])?.id ?? "") : verified.some((factor) => factor.id === named) ? named : "";
  const [target, setTarget] = useState(initial);
  const [freshRequired, setFreshRequired] = useState(request.freshRequired);
  const [allowedUntil, setAllowedUntil] = useState<number | null>(null);
  const [checkText, setCheckText] = useState("");
  const [error, setError] = useState("");
  const [working, setWorking] = useState(false);
  const [round, setRound] = useState(0);
  // The first trusted authenticator other than the one to remove, else the first trusted one.
  const verifierFor = (removing: string) => (trusted.find((factor) => factor.id !== removing) ?? trusted[0])?.id ?? "";
  const [verifyWith, setVerifyWith] = useState(() => verifierFor(initial));
  const now = Date.now();
  const fresh = !freshRequired && status !== null && isFresh(status, now);
  const allowed = fresh || (allowedUntil !== null && allowedUntil > now);
  const listed = verified.some((factor) => factor.id === target);

  const resetVerification = () => {
    setAllowedUntil(null);
    setCheckText("");
    setRound((value) => value + 1);
  };

  const check = async () => {
    setWorking(true);
    try {
      const current = await readStatus();
      if (current.fresh && current.fresh_until !== null && current.fresh_until * 1000 > Date.now()) {
        setAllowedUntil(current.fresh_until * 1000);
        setCheckText("Verified. You can now remove the authenticator.");
      } else {
        setCheckText(CONFIRMATION_MISSING);
      }
    } catch (reason) {
      if (isSessionError(reasonText(reason))) sessionError(reason);
      else setCheckText(CONFIRMATION_UNAVAILABLE);
    } finally {
      setWorking(false);
    }
  };

  const remove = async () => {
    setWorking(true);
    setError("");
    try {
      const { sessionError: lost } = await removeVerified(target);
      removed(trusted.some((factor) => factor.id !== target) ? OTHERS_REMAIN : LAST_REMOVED);
      if (lost !== null) sessionError(lost);
    } catch (reason) {
      const text = reasonText(reason);
      if (text === "mfa_fresh_required") {
        setFreshRequired(true);
        resetVerification();
        setError("Your verification has expired. Verify once more below.");
      } else if (isSessionError(text)) {
        sessionError(reason);
      } else if (text !== "obsolete_request") {
        setError(factorErrorText(reason));
        // The removal may have happened all the same: the dialog goes on from the lists as they are now.
        void overview.refresh();
      }
    } finally {
      setWorking(false);
    }
  };

  const verification = () => {
    if (allowed && allowedUntil !== null) return <Text role="status">{checkText}</Text>;
    if (fresh) return null;
    if (trusted.length === 0) return <Text role="status">{NONE_CAN_VERIFY}</Text>;
    return (
      <>
        <Text>First verify with a code from an authenticator you still have, so the removal itself is protected. Removing a verified authenticator always needs this check.</Text>
        {trusted.length > 1 && (
          <FactorSelect label="Verify with" factors={trusted} value={verifyWith} change={setVerifyWith} />
        )}
        {checkText !== "" ? (
          <>
            <Text role="status">{checkText}</Text>
            <Button disabled={working} onClick={() => void check()}>
              Retry the check
            </Button>
          </>
        ) : (
          verifyWith !== "" && (
            <CodeEntry key={`${verifyWith}:${round}`} factorId={verifyWith} submitLabel="Verify for removal" onVerified={() => void check()} sessionError={sessionError} />
          )
        )}
      </>
    );
  };

  return (
    <Dialog labelledBy={titleId} close={() => !working && close()} className="modal security-remove">
      <Heading id={titleId}>Remove your authenticator?</Heading>
      {!listed ? (
        <Text>No active authenticator was found. Refresh to update the status.</Text>
      ) : (
        <>
          {verified.length > 1 ? (
            <>
              {trusted.some((factor) => factor.id !== target) ? (
                <Text>Choose which authenticator to remove. The others keep working.</Text>
              ) : (
                <>
                  <Text>Choose which authenticator to remove.</Text>
                  {trusted.some((factor) => factor.id === target) && <Text>{LAST_TRUSTED}</Text>}
                </>
              )}
              <FactorSelect
                label="Authenticator to remove"
                factors={verified}
                value={target}
                change={(factorId) => {
                  setTarget(factorId);
                  setVerifyWith(verifierFor(factorId));
                  resetVerification();
                }}
              />
            </>
          ) : (
            <Text>
              Removing it does not change how you sign in. If this is your only authenticator, sensitive actions stay locked until you set up a new one here. If you lost your only authenticator and cannot verify, contact Support for help with your account.
            </Text>
          )}
          {verification()}
        </>
      )}
      {error !== "" && <Text role="alert">{error}</Text>}
      <div className="modal-actions">
        <Button disabled={working} onClick={close}>
          Keep authenticator
        </Button>
        <Button variant="danger" disabled={!allowed || working || !listed} onClick={() => void remove()}>
          Remove authenticator
        </Button>
      </div>
    </Dialog>
  );
}
