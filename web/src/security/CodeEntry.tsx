// The six-digit code entry: it asks for a challenge, counts it down, verifies the code (for a
// sensitive action or a new authenticator) and offers the one way forward for each outcome.
import { useCallback, useEffect, useRef, useState } from "react";
import { reasonText } from "../bridge/reason-text";
import { getSignInEpoch } from "../client/state";
import { Button, Field, Input, Text } from "../design";
import { codeDigits, CODE_LENGTH, countdownText, secondsLeft } from "./code-digits";
import {
  challenge as requestChallenge,
  confirmationCheck,
  retrySavingEnrollment,
  retrySavingSensitive,
  verifyEnrollment,
  verifySensitive,
  type Challenge,
} from "./factor-operations";
import { factorErrorText, type VerificationResult } from "./verification-failure";

export const AUTHORIZATION_EXPIRED_TEXT =
  "The setup authorization has expired. Setup details were cleared; cancel this setup and try again.";
const MAX_TIMER_MS = 2_147_483_647;

export interface CodeEntryProps {
  factorId: string;
  submitLabel: string;
  onVerified(): void;
  onCancel?(): void;
  sessionError(failure: unknown): void;
  enrollment?: boolean;
  /** When the set-up authorisation ends (epoch milliseconds); enrolment only. */
  authorizationExpiresAt?: number;
  onAuthorizationExpired?(): void;
  /** While the set-up is being cancelled: nothing can be typed, submitted or cancelled again. */
  disabled?: boolean;
}

type Retry = "saving" | "check" | null;

interface Message {
  text: string;
  alert: boolean;
}

export function CodeEntry(props: CodeEntryProps) {
  const { factorId, submitLabel, enrollment = false, authorizationExpiresAt, disabled = false } = props;
  const latest = useRef(props);
  latest.current = props;
  const [challenge, setChallenge] = useState<Challenge | null>(null);
  const [code, setCode] = useState("");
  const [message, setMessage] = useState<Message | null>(null);
  const [challengeFailed, setChallengeFailed] = useState(false);
  const [stopped, setStopped] = useState(false);
  const [retry, setRetry] = useState<Retry>(null);
  const [running, setRunning] = useState(false);
  const [expired, setExpired] = useState(false);
  const [now, setNow] = useState(() => Date.now());
  const request = useRef(0);
  // A submit or retry owns `running` until it ends, whatever newer request it started.
  const operation = useRef(0);
  const field = useRef<HTMLInputElement | null>(null);

  const authorizationPassed = useCallback(() => {
    const expiresAt = latest.current.authorizationExpiresAt;
    return latest.current.enrollment === true && expiresAt !== undefined && Date.now() >= expiresAt;
  }, []);

  const markExpired = useCallback(() => {
    request.current += 1;
    setChallenge(null);
    setCode("");
    setExpired(true);
    setMessage({ text: AUTHORIZATION_EXPIRED_TEXT, alert: true });
    latest.current.onAuthorizationExpired?.();
  }, []);

  /** A result counts only for the newest request of this element, under its sign-in epoch. */
  const begin = useCallback(() => {
    request.current += 1;
    const mine = request.current;
    const epoch = getSignInEpoch();
    return () => mine === request.current && epoch === getSignInEpoch();
  }, []);

  const newChallenge = useCallback(async () => {
    if (authorizationPassed()) return markExpired();
    const current = begin();
    setChallenge(null);
    setChallengeFailed(false);
    try {
      const opened = await requestChallenge(latest.current.factorId);
      if (!current()) return;
      if (authorizationPassed()) return markExpired();
      setChallenge(opened);
      setNow(Date.now());
    } catch (reason) {
      if (!current() || reasonText(reason) === "obsolete_request") return;
      setChallengeFailed(true);
      setMessage({ text: factorErrorText(reason), alert: true });
    }
  }, [authorizationPassed, begin, markExpired]);

  // Everything starts over for another factor.
  useEffect(() => {
    setCode("");
    setMessage(null);
    setStopped(false);
    setRetry(null);
    operation.current += 1;
    setRunning(false);
    setExpired(false);
    void newChallenge();
    return () => {
      request.current += 1;
    };
  }, [factorId, newChallenge]);

  useEffect(() => {
    const timer = setInterval(() => setNow(Date.now()), 1000);
    return () => clearInterval(timer);
  }, []);

  useEffect(() => {
    if (!enrollment || authorizationExpiresAt === undefined) return;
    const delay = Math.min(Math.max(authorizationExpiresAt - Date.now() + 1, 0), MAX_TIMER_MS);
    const timer = setTimeout(markExpired, delay);
    return () => clearTimeout(timer);
  }, [enrollment, authorizationExpiresAt, markExpired]);

  const left = challenge ? secondsLeft(challenge.expiresAt, now) : 0;
  const live = challenge !== null && left > 0 && !expired && !stopped && retry === null;

  useEffect(() => {
    if (live) field.current?.focus();
  }, [live, challenge]);

  const settle = useCallback(
    (result: VerificationResult, afterRetry: boolean) => {
      if (result.ok) return latest.current.onVerified();
      const { reason, message: text } = result;
      if (reason === "signed_out" || reason === "reauthentication_required") {
        setCode("");
        setChallenge(null);
        setStopped(true);
        setRetry(null);
        setMessage({ text, alert: true });
        // Without the sign-in prompt a set-up would be left with its code shown and no way on.
        latest.current.sessionError(reason === "reauthentication_required" ? "invalid_session" : text);
        return;
      }
      if (afterRetry) return setMessage({ text, alert: true });
      if (reason === "persistence_pending" || reason === "confirmation_pending") {
        setCode("");
        setChallenge(null);
        setRetry(reason === "persistence_pending" ? "saving" : "check");
        setMessage({ text, alert: false });
        return;
      }
      setCode("");
      setMessage({ text, alert: reason === "invalid_code" || reason === "expired" });
      void newChallenge();
    },
    [newChallenge],
  );

  const run = useCallback(
    async (verification: () => Promise<VerificationResult>, afterRetry: boolean) => {
      const current = begin();
      operation.current += 1;
      const mine = operation.current;
      setRunning(true);
      let result: VerificationResult;
      try {
        result = await verification();
      } catch (reason) {
        result = { ok: false, reason: "retry", message: factorErrorText(reason) };
      }
      if (mine === operation.current) setRunning(false);
      if (current()) settle(result, afterRetry);
    },
    [begin, settle],
  );

  const submit = () => {
    if (!live || code.length !== CODE_LENGTH || running || disabled) return;
    if (authorizationPassed()) return markExpired();
    const verify = enrollment ? verifyEnrollment : verifySensitive;
    const chosen = challenge;
    void run(() => verify(factorId, chosen.id, code), false);
  };

  const retryPending = () => {
    if (running) return;
    if (retry === "saving") void run(enrollment ? retrySavingEnrollment : retrySavingSensitive, true);
    else void run(confirmationCheck, true);
  };

  const notice = message && <Text role={message.alert ? "alert" : "status"}>{message.text}</Text>;
  if (expired || stopped) return <div className="code-entry">{notice}</div>;
  if (retry !== null) {
    return (
      <div className="code-entry">
        {notice}
        <div className="modal-actions">
          {props.onCancel && (
            <Button disabled={running} onClick={() => props.onCancel?.()}>
              Not now
            </Button>
          )}
          <Button variant="primary" disabled={running} onClick={retryPending}>
            {retry === "saving" ? "Retry saving" : "Retry the check"}
          </Button>
        </div>
      </div>
    );
  }
  if (challengeFailed) {
    return (
      <div className="code-entry">
        {notice}
        <Button onClick={() => void newChallenge()}>Retry code request</Button>
      </div>
    );
  }
  if (challenge === null) {
    return (
      <div className="code-entry">
        {notice}
        <Text role="status">Preparing your code check…</Text>
      </div>
    );
  }
  return (
    <form
      className="code-entry"
      onSubmit={(event) => {
        event.preventDefault();
        submit();
      }}
    >
      {notice}
      {left > 0 ? (
        <>
          <Field label="Six-digit code from your authenticator">
            <Input
              ref={field}
              value={code}
              inputMode="numeric"
              autoComplete="one-time-code"
              maxLength={CODE_LENGTH + 20}
              disabled={running || disabled}
              onChange={(event) => setCode(codeDigits(event.target.value))}
            />
          </Field>
          <Text role="timer">{countdownText(left)}</Text>
        </>
      ) : (
        <>
          <Text role="status">The code request timed out.</Text>
          <Button disabled={running} onClick={() => void newChallenge()}>
            Start a new code
          </Button>
        </>
      )}
      <div className="modal-actions">
        {props.onCancel && (
          <Button disabled={running || disabled} onClick={() => props.onCancel?.()}>
            Cancel
          </Button>
        )}
        <Button type="submit" variant="primary" disabled={!live || code.length !== CODE_LENGTH || running || disabled}>
          {submitLabel}
        </Button>
      </div>
    </form>
  );
}
