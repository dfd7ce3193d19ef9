// What stands under the authenticator list while a set-up is under way: the enrolment on
// screen, the pending commit, the expired authorisation, or a cancel not yet confirmed.
import { Button, Text } from "../../design";
import { CodeEntry } from "../CodeEntry";
import type { ResumableSetup } from "./setup-status";
import * as texts from "./setup-texts";
import type { Setup } from "./useSetup";

export function EnrollmentOnScreen({ setup, sessionError }: { setup: Setup; sessionError(failure: unknown): void }) {
  const shown = setup.onScreen!;
  return (
    <div className="security-enrollment">
      <Text>Scan this code with your authenticator app, then enter the six-digit code it shows.</Text>
      <img className="security-qr" src={shown.qrImage} alt="Authenticator setup QR code" width={180} height={180} />
      <Text>Cannot scan? Enter this setup key in your app instead. Keep it private — it is shown only while setup is open.</Text>
      <code className="security-setup-key" aria-label="Setup key">
        {shown.secret}
      </code>
      <CodeEntry
        key={shown.authorizationId}
        factorId={shown.factorId}
        submitLabel="Verify and finish setup"
        enrollment
        authorizationExpiresAt={shown.expiresAt}
        onAuthorizationExpired={setup.expireOnScreen}
        onVerified={setup.verifiedOnScreen}
        onCancel={() => void setup.cancelOnScreen()}
        onNotNow={setup.saveLater}
        sessionError={sessionError}
        disabled={setup.working}
      />
    </div>
  );
}

export function PendingCommitPanel({ setup }: { setup: Setup }) {
  const commit = setup.commit!;
  return (
    <div className="security-commit">
      <Text role="status">{texts.COMMIT_PENDING}</Text>
      {commit.phase === "failed" && (
        <>
          <Text role="alert">{commit.error}</Text>
          <div className="modal-actions">
            <Button disabled={setup.working} onClick={() => void setup.checkCommit()}>
              Check setup status
            </Button>
            <Button variant="primary" disabled={setup.working} onClick={() => setup.retryCommit()}>
              Retry saving authenticator
            </Button>
          </div>
        </>
      )}
    </div>
  );
}

/** A set-up left unsaved by a page since left: a new code from its factor lets this session save it. */
export function ResumedSetupPanel({ setup, resumable, ended, sessionError }: { setup: Setup; resumable: ResumableSetup; ended(): void; sessionError(failure: unknown): void }) {
  const { name, expiresAt, ...ref } = resumable;
  return (
    <div className="security-resume">
      <Text role="status">{texts.resumeText(name)}</Text>
      <CodeEntry
        key={ref.authorizationId}
        factorId={ref.factorId}
        submitLabel="Verify and save authenticator"
        enrollment
        authorizationExpiresAt={expiresAt}
        onAuthorizationExpired={ended}
        onVerified={() => setup.verifiedResumed(ref)}
        onNotNow={() => setup.resumeLater(ref)}
        sessionError={sessionError}
        disabled={setup.working}
      />
    </div>
  );
}

export function ExpiredSetupPanel({ setup }: { setup: Setup }) {
  const expired = setup.expired!;
  return (
    <div className="security-expired">
      <Text role="alert">{texts.EXPIRED_BLOCK}</Text>
      <Text role="status">{expired.message}</Text>
      <div className="modal-actions">
        <Button disabled={setup.working} onClick={() => void setup.checkExpired()}>
          Check setup status
        </Button>
        <Button variant="primary" disabled={setup.working} onClick={setup.removeExpired}>
          Remove expired setup
        </Button>
      </div>
    </div>
  );
}

export function UnconfirmedCancelPanel({ setup }: { setup: Setup }) {
  const unconfirmed = setup.unconfirmedCancel!;
  return (
    <div className="security-cancel">
      <Text role="alert">{unconfirmed.message}</Text>
      <Text role="status">{texts.CANCEL_UNCONFIRMED}</Text>
      <div className="modal-actions">
        <Button variant="primary" disabled={setup.working} onClick={setup.cancelAgain}>
          Cancel setup
        </Button>
      </div>
    </div>
  );
}
