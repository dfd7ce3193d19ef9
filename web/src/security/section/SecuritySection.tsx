// The Security section: authenticators for sensitive actions, their set-up and removal. It
// stands on Preferences, and on Support for a restricted account.
import { useCallback, useEffect, useState } from "react";
import { getSignInEpoch, useSignInEpoch } from "../../client/state";
import { Badge, Button, Notice, Panel, PanelTitle, Text } from "../../design";
import { isVerified, removeUnfinished, type Factor } from "../factor-operations";
import { newRequestId, trustStatus } from "../trust-actions";
import { isFresh, type SecurityStatus } from "../trust-record";
import { AddDialog } from "./AddDialog";
import { RemovalDialog, type RemovalRequest } from "./RemovalDialog";
import { UNFINISHED_REMOVED } from "./setup-texts";
import { boundTo, unfinishedFailure } from "./setup-cancel";
import { resumableSetup } from "./setup-status";
import { EnrollmentOnScreen, ExpiredSetupPanel, PendingCommitPanel, ResumedSetupPanel, UnconfirmedCancelPanel } from "./SetupPanels";
import { useSecurityOverview, type SecurityOverview } from "./useSecurityOverview";
import { useSetup } from "./useSetup";
import "./security.css";

export interface SecuritySectionProps {
  setNotice(text: string): void;
  reportError(failure: unknown): void;
}

/** One instance per account and sign-in epoch: a new epoch starts the section over. */
export function SecuritySection(props: SecuritySectionProps) {
  const epoch = useSignInEpoch();
  return <SecurityContent key={epoch} {...props} />;
}

function badges(overview: SecurityOverview, now: number): string[] {
  const { status, verified, untrusted } = overview;
  if (status === null) return [];
  const shown: string[] = [];
  if (status.enrolled) {
    shown.push(verified.length > 1 ? `${verified.length} authenticators enrolled` : "Authenticator on");
    if (isFresh(status, now)) {
      const minutes = Math.max(1, Math.round((status.fresh_until! * 1000 - now) / 60_000));
      shown.push(`Verified for sensitive actions · ${minutes} min remaining`);
    } else {
      shown.push(status.enforced ? "Verification needed for the next sensitive action" : "Not verified right now");
    }
    if (untrusted.length === 1) shown.push("Authenticator setup confirmation needed");
    if (untrusted.length > 1) shown.push(`${untrusted.length} authenticator setups need confirmation`);
  } else {
    shown.push("Authenticator not set up");
    if (status.enforced) shown.push("Verification is required for sensitive actions");
  }
  return shown;
}

function statusLine(status: SecurityStatus, trustedCount: number): string {
  const { bootstrap, recovery } = status.factor_trust;
  if (bootstrap === "migration_required") {
    return "This account predates the app's authenticator setup records. Contact Support for a one-time security migration before setting up or using sensitive actions.";
  }
  if (recovery?.reason === "all_trust_lost") {
    return "Setup confirmation was lost after the original setup. Contact Support to recover sensitive actions; setting up another authenticator cannot bypass this recovery state.";
  }
  if (recovery?.reason === "incarnation_replaced") {
    return "This account's security incarnation changed. Contact Support before setting up a new authenticator for sensitive actions.";
  }
  if (status.enrolled && trustedCount === 0) {
    return "An authenticator is set up, but no authenticator is confirmed for sensitive actions. Open Support if setup cannot be completed here.";
  }
  return "";
}

function SecurityContent({ setNotice, reportError }: SecuritySectionProps) {
  const overview = useSecurityOverview(reportError);
  const { status, verified, trusted, unfinished, refresh } = overview;
  const [removal, setRemoval] = useState<RemovalRequest | null>(null);
  const [working, setWorking] = useState(false);
  const [alert, setAlert] = useState("");
  const [now, setNow] = useState(() => Date.now());
  // The factor may have been verified since the lists were read: the dialog opens on fresh ones.
  const removeWithFreshVerification = useCallback(
    async (factorId: string) => {
      await refresh();
      setRemoval({ factorId, freshRequired: true });
    },
    [refresh],
  );
  const setup = useSetup({ reportError, setNotice, refresh, removeWithFreshVerification });

  useEffect(() => {
    void refresh();
  }, [refresh]);

  // Remaining times stay current.
  useEffect(() => {
    const timer = setInterval(() => setNow(Date.now()), 1000);
    return () => clearInterval(timer);
  }, []);

  const removeUnfinishedSetup = useCallback(
    async (factor: Factor) => {
      const epoch = getSignInEpoch();
      setWorking(true);
      setAlert("");
      try {
        const bound = boundTo(await trustStatus(newRequestId()), factor.id);
        if (bound !== null) {
          // Its code may have been accepted since the list was read. With no other authenticator to
          // verify its removal, cancelling would leave it verified and never trusted: it is saved instead.
          if (trusted.length === 0 && (await isVerified(factor.id))) return void refresh();
          await setup.cancelOnce(bound);
        }
        await removeUnfinished(factor.id);
        if (epoch !== getSignInEpoch()) return;
        setNotice(UNFINISHED_REMOVED);
        void refresh();
      } catch (reason) {
        const failed = unfinishedFailure(reason);
        if (failed.route === "fresh_verification") await removeWithFreshVerification(factor.id);
        else if (failed.route === "session_error") reportError(reason);
        else if (failed.route === "alert") setAlert(failed.text);
      } finally {
        setWorking(false);
      }
    },
    [refresh, removeWithFreshVerification, reportError, setNotice, setup.cancelOnce, trusted.length],
  );

  const busy = working || setup.working || overview.loading;
  const recovery = status?.factor_trust.recovery ?? null;
  const bootstrap = status?.factor_trust.bootstrap;
  const line = status ? statusLine(status, trusted.length) : "";
  // A factor whose set-up is being saved is no unfinished setup, whatever an older list says.
  const leftOver = unfinished.filter((factor) => factor.id !== setup.commit?.factorId);
  const inProgress = setup.commit !== null || setup.onScreen !== null || setup.expired !== null || setup.unconfirmedCancel !== null;
  const resumable = inProgress || setup.addState !== "closed" ? null : resumableSetup(status, overview.untrusted, now);

  const actions = () => {
    if (setup.commit) return <PendingCommitPanel setup={setup} />;
    if (setup.onScreen) return <EnrollmentOnScreen setup={setup} sessionError={reportError} />;
    if (setup.expired) return <ExpiredSetupPanel setup={setup} />;
    if (setup.unconfirmedCancel) return <UnconfirmedCancelPanel setup={setup} />;
    if (status === null) return null;
    if (resumable) return <ResumedSetupPanel setup={setup} resumable={resumable} ended={() => void refresh()} sessionError={reportError} />;
    return (
      <div className="security-actions">
        {!status.enrolled && bootstrap === "eligible" && recovery === null && (
          <Button variant="primary" disabled={busy} onClick={setup.openAdd}>
            Set up an authenticator
          </Button>
        )}
        {status.enrolled && bootstrap === "consumed" && recovery === null && (
          <Button disabled={busy || trusted.length === 0 || setup.addState !== "closed"} onClick={setup.openAdd}>
            Add authenticator
          </Button>
        )}
        {status.enrolled && verified.length > 0 && trusted.length > 0 && (
          <Button disabled={busy} onClick={() => setRemoval({ factorId: null, freshRequired: false })}>
            Remove authenticator
          </Button>
        )}
      </div>
    );
  };

  return (
    <Panel aria-label="Security">
      <PanelTitle
        title="Security"
        action={
          <Button variant="plain" disabled={busy} onClick={() => void refresh()}>
            Refresh status
          </Button>
        }
      />
      <Text>
        Sensitive actions — checkout, withdrawals, payout changes, refunds, data export and account deletion — ask for a six-digit code from an authenticator app when the service requires it. Signing in stays exactly as it is; this is not a second login step.
      </Text>
      <div className="security-badges">
        {badges(overview, now).map((text) => (
          <Badge key={text}>{text}</Badge>
        ))}
      </div>
      {overview.statusError !== "" && <Notice tone="error">{overview.statusError}</Notice>}
      {overview.listError !== "" && <Notice tone="error">{overview.listError}</Notice>}
      {line !== "" && <Text role="status">{line}</Text>}
      {verified.length > 1 && <Text>{`You have ${verified.length} authenticators. Removing one keeps the others working.`}</Text>}
      {verified.length > 0 && (
        <ul className="security-factors" aria-label="Authenticators">
          {verified.map((factor) => (
            <li key={factor.id}>
              <span>{factor.friendly_name ?? "Authenticator app"}</span>
              <Badge tone={trusted.includes(factor) ? "success" : "neutral"}>
                {trusted.includes(factor) ? "Ready for sensitive actions" : "Setup confirmation needed"}
              </Badge>
              <Button size="sm" disabled={busy} onClick={() => setRemoval({ factorId: factor.id, freshRequired: false })}>
                Remove…
              </Button>
            </li>
          ))}
        </ul>
      )}
      {leftOver.length > 0 && setup.onScreen === null && (
        <>
          <Text>An authenticator setup was started but never finished. Remove it to free the slot — this does not affect any working authenticator.</Text>
          <ul className="security-factors" aria-label="Unfinished setups">
            {leftOver.map((factor) => (
              <li key={factor.id}>
                <span>{factor.friendly_name ?? "Authenticator app"}</span>
                <Button size="sm" disabled={busy} onClick={() => void removeUnfinishedSetup(factor)}>
                  Remove unfinished setup
                </Button>
              </li>
            ))}
          </ul>
        </>
      )}
      {actions()}
      {(alert !== "" || setup.alert !== "") && <Text role="alert">{alert || setup.alert}</Text>}
      {setup.addState !== "closed" && !inProgress && <AddDialog overview={overview} setup={setup} sessionError={reportError} />}
      {removal !== null && (
        <RemovalDialog
          overview={overview}
          request={removal}
          close={() => setRemoval(null)}
          removed={(text) => {
            setRemoval(null);
            setNotice(text);
            void refresh();
          }}
          sessionError={reportError}
        />
      )}
    </Panel>
  );
}
