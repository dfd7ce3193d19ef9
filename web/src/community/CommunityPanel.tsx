// "Help shape Orvane": the measurement consent and the invitations. A backend without the
// community actions shows no panel at all.
import { useCallback, useEffect, useRef, useState } from "react";
import type { Workspace } from "../workspace/workspace";
import { desktop } from "../bridge/bridge";
import { toCommandError } from "../bridge/reason-text";
import {
  acceptReferral,
  createReferralLink,
  loadCommunityStatus,
  reportVisit,
  updateMeasurement,
  type CommunityStatus,
} from "../client/community";
import { getSignInEpoch, useSignInEpoch } from "../client/state";
import { Button, Field, Heading, Input, Notice, Panel, Text, ToggleSetting } from "../design";
import { isNotOffered } from "../messages/not-offered";
import { communityAvailable, reportingAllowed } from "./availability";
import { captureInvitation, clearInvitation } from "./invitation";
import { growthOwner } from "./owner";
import { acquisitionSource } from "./source";

const IGNORED = new Set(["obsolete_request", "Session changed. Please retry."]);
const LINK_PREFIX = `https://${__ORVANE_WEB_DOMAIN__}/account/?source=referral&ref=`;

export function CommunityPanel({ workspace }: { workspace: Workspace }) {
  const { info, me, sessionIssue } = workspace;
  const epoch = useSignInEpoch();
  const owner = growthOwner(info, me);
  if (me === null || me.restricted || me.closure_requested_at || sessionIssue || !communityAvailable(info) || owner === null) {
    return null;
  }
  return <Community key={`${owner}:${epoch}`} workspace={workspace} owner={owner} epoch={epoch} />;
}

function Community({ workspace, owner, epoch }: { workspace: Workspace; owner: string; epoch: number }) {
  const { info, reportError } = workspace;
  const [status, setStatus] = useState<CommunityStatus | null>(null);
  const [hidden, setHidden] = useState(false);
  const [failure, setFailure] = useState("");
  const [message, setMessage] = useState("");
  const [invitation, setInvitation] = useState<string | null>(null);
  const [running, setRunning] = useState(false);
  const [attempt, setAttempt] = useState(0);
  const runningRef = useRef(false);
  const allowed = reportingAllowed();

  const shown = useCallback((next: CommunityStatus) => {
    if (next.referral_accepted) {
      clearInvitation();
      setInvitation(null);
    }
    setStatus(next);
  }, []);
  // A session change is ignored, a backend without the actions hides the panel, the rest is noticed.
  const failed = useCallback((reason: unknown, notice: string) => {
    const text = toCommandError(reason).message;
    if (IGNORED.has(text)) return;
    if (isNotOffered(text)) setHidden(true);
    else setFailure(notice);
  }, []);

  useEffect(() => {
    setInvitation(captureInvitation(owner));
    let mounted = true;
    // A load that succeeds replaces whatever failed before it, a change's failure included.
    loadCommunityStatus().then(
      (next) => {
        if (!mounted || getSignInEpoch() !== epoch) return;
        setFailure("");
        shown(next);
      },
      (reason) => mounted && getSignInEpoch() === epoch && failed(reason, "Community settings are unavailable. Your ads and balances are unaffected."),
    );
    return () => {
      mounted = false;
    };
  }, [owner, epoch, attempt, shown, failed]);

  const change = async (operation: () => Promise<CommunityStatus>, then?: (next: CommunityStatus) => void | Promise<void>) => {
    if (runningRef.current || getSignInEpoch() !== epoch) return;
    runningRef.current = true;
    setRunning(true);
    setFailure("");
    setMessage("");
    try {
      const next = await operation();
      if (getSignInEpoch() !== epoch) return;
      shown(next);
      await then?.(next);
    } catch (reason) {
      if (getSignInEpoch() !== epoch) return;
      failed(reason, "We could not save this change. Please retry.");
      reportError(reason);
    } finally {
      runningRef.current = false;
      setRunning(false);
    }
  };

  const setConsent = (on: boolean) => {
    if (on && !allowed) {
      setMessage("Your browser’s privacy settings keep measurement off.");
      return;
    }
    void change(
      () => updateMeasurement(on, acquisitionSource()),
      (next) => {
        if (desktop && info && next.measurement_consent && reportingAllowed()) void reportVisit(info.device_id).catch(() => undefined);
      },
    );
  };
  const accept = (code: string) =>
    change(
      () => acceptReferral(code),
      (next) => {
        if (next.referral_accepted) setMessage("Invitation accepted.");
      },
    );
  const link = status?.referral_code ? `${LINK_PREFIX}${status.referral_code}` : "";
  const copy = async () => {
    try {
      await navigator.clipboard.writeText(link);
      setMessage("Invitation link copied.");
    } catch {
      setMessage("Select and copy the invitation link above.");
    }
  };

  if (hidden) return null;
  return (
    <Panel className="community-panel" aria-label="Help shape Orvane">
      <Heading level={2}>Help shape Orvane</Heading>
      <Text>Choose whether to share usage measurements, or invite someone to try the app.</Text>
      {failure !== "" && (
        <Notice tone="error" action={<Button onClick={() => setAttempt((count) => count + 1)}>Retry</Button>}>
          {failure}
        </Notice>
      )}
      {message !== "" && <Notice tone="success">{message}</Notice>}
      {status === null ? (
        failure === "" && <Text role="status">Loading community settings…</Text>
      ) : (
        <>
          <ToggleSetting
            title="Share usage measurements"
            text="Optional: associate your acquisition source and reported app launches with your account to measure activation and return visits. Turning this off removes those measurements. Browsing history is never collected. Anonymous website measurement has a separate control on the website."
            checked={status.measurement_consent}
            change={setConsent}
            disabled={running}
          />
          {!allowed && (
            <Text className="field-help">
              Browser privacy settings prevent visit reporting. You can still turn off a previously saved measurement choice.
            </Text>
          )}
          {invitation !== null && !status.referral_accepted && (
            <div className="community-invitation">
              <Text>
                You opened an invitation. You can credit the inviter during your first seven days. This shares an anonymous signup
                count with them.
              </Text>
              <Button disabled={running} onClick={() => void accept(invitation)}>
                Accept invitation
              </Button>
            </div>
          )}
          <Heading level={3}>Invite a friend</Heading>
          <Text>Share the app with someone who might enjoy it. Referral rewards are not currently offered.</Text>
          {link === "" ? (
            <Button disabled={running} onClick={() => void change(createReferralLink)}>
              Create invitation link
            </Button>
          ) : (
            <>
              <Field label="Your invitation link">
                <Input readOnly value={link} onFocus={(event) => event.currentTarget.select()} />
              </Field>
              <Button disabled={running} onClick={() => void copy()}>
                Copy invitation link
              </Button>
              <Text>{`${status.invited_accounts} accepted invitations · ${status.qualified_accounts} active referrals`}</Text>
              <Text className="field-help">
                An active referral has paid displays on three or more UTC days, beginning at least seven days ago. This is an account
                activity count, not a reward balance.
              </Text>
            </>
          )}
        </>
      )}
    </Panel>
  );
}
