// "Remove your authenticator?": removing a verified authenticator always follows a fresh
// verification with one the person still has.
import { useId, useRef, useState } from "react";
import { useShown } from "../../hooks/useShown";
import { Button, Dialog, Heading, Text } from "../../design";
import { CodeEntry } from "../CodeEntry";
import { FactorSelect } from "../FactorSelect";
import { removeVerified } from "../factor-operations";
import { readStatus } from "../trust-actions";
import { isFresh } from "../trust-record";
import { openRemoval, removalNext, type RemovalEvent, type RemovalSend } from "./removal-steps";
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

const LAST_TRUSTED =
  "This is the only authenticator confirmed for sensitive actions. After removing it, sensitive actions stay locked until you set up a new one here; if you cannot, contact Support for help with your account.";
const NONE_CAN_VERIFY =
  "No authenticator can verify this removal: none is confirmed for sensitive actions. Contact Support for help with your account.";

export function RemovalDialog({ overview, request, close, removed, sessionError }: RemovalDialogProps) {
  const titleId = useId();
  const { verified, trusted, status } = overview;
  const [state, setState] = useState(() => openRemoval(overview, request.factorId, request.freshRequired));
  const latest = useRef(state);
  const { target, verifyWith, freshRequired, allowedUntil, checkText, error, working, round } = state;
  const now = Date.now();
  const fresh = !freshRequired && status !== null && isFresh(status, now);
  const allowed = fresh || (allowedUntil !== null && allowedUntil > now);
  const listed = verified.some((factor) => factor.id === target);

  // A reply that lands after the dialog went (a reload, the section left) counts for nothing.
  const shown = useShown();

  const run = (happened: RemovalEvent) => {
    if (!shown()) return;
    const next = removalNext(latest.current, happened, overview);
    latest.current = next.state;
    setState(next.state);
    for (const request of next.send) void send(request);
  };

  const send = async (request: RemovalSend) => {
    switch (request.request) {
      case "read_status":
        try {
          const current = await readStatus();
          return run({ event: "status_read", status: current, now: Date.now() });
        } catch (reason) {
          return run({ event: "status_failed", reason });
        }
      case "remove":
        try {
          const { sessionError: lost } = await removeVerified(request.factorId, shown);
          return run({ event: "removed", notice: request.notice, sessionError: lost });
        } catch (reason) {
          return run({ event: "remove_failed", reason });
        }
      case "removed":
        return removed(request.notice);
      case "session_error":
        return sessionError(request.reason);
      case "refresh":
        return void overview.refresh();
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
          <FactorSelect label="Verify with" factors={trusted} value={verifyWith} change={(factorId) => run({ event: "verify_with_chosen", factorId })} />
        )}
        {checkText !== "" ? (
          <>
            <Text role="status">{checkText}</Text>
            <Button disabled={working} onClick={() => run({ event: "verified" })}>
              Retry the check
            </Button>
          </>
        ) : (
          verifyWith !== "" && (
            <CodeEntry key={`${verifyWith}:${round}`} factorId={verifyWith} submitLabel="Verify for removal" onVerified={() => run({ event: "verified" })} sessionError={sessionError} />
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
                change={(factorId) => run({ event: "target_chosen", factorId })}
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
        <Button variant="danger" disabled={!allowed || working || !listed} onClick={() => run({ event: "remove_pressed" })}>
          Remove authenticator
        </Button>
      </div>
    </Dialog>
  );
}
