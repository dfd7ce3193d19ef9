// The ways back from a failed start, a session that is gone and an unconfirmed server sign-out;
// none of them needs a restart.
import type { Workspace } from "../workspace/workspace";
import { desktop } from "../bridge/bridge";
import { Button, Heading, IconTile, Notice, Panel, Text } from "../design";

interface RecoveryPanelProps {
  error: string;
  busy: boolean;
  retry: () => void;
  /** Offered only where a sign-out can be run (the desktop workspace). */
  signOut?: () => void;
}

/** "Your workspace could not open.": the failure, its retry and, where given, the sign-out. */
export function WorkspaceRecoveryPanel({ error, busy, retry, signOut }: RecoveryPanelProps) {
  return (
    <Panel className="account-flow" aria-label="Workspace recovery">
      <IconTile icon="info" tone="danger" />
      <div className="account-flow-copy">
        <Heading level={2}>Your workspace could not open.</Heading>
        <Text role="alert">{error}</Text>
        <div className="account-flow-actions">
          <Button variant="primary" disabled={busy} onClick={retry}>
            Retry opening workspace
          </Button>
          {signOut && (
            <Button variant="secondary" disabled={busy} onClick={signOut}>
              Sign out
            </Button>
          )}
        </div>
      </div>
    </Panel>
  );
}

export function WorkspaceRecovery({ workspace }: { workspace: Workspace }) {
  const { startupError, busy, setStartupAttempt, work, signOut } = workspace;
  return (
    <WorkspaceRecoveryPanel
      error={startupError}
      busy={busy}
      retry={() => setStartupAttempt((attempt) => attempt + 1)}
      signOut={desktop ? () => void work(signOut) : undefined}
    />
  );
}

export function SignInRecovery({ workspace }: { workspace: Workspace }) {
  const { busy, work, signOut } = workspace;
  return (
    <Panel className="account-flow" aria-label="Sign-in recovery">
      <IconTile icon="shield" />
      <div className="account-flow-copy">
        <Heading level={2}>Sign in to continue.</Heading>
        <Text>Reset this session to safely open your workspace again.</Text>
        <div className="account-flow-actions">
          <Button variant="primary" disabled={busy} onClick={() => work(signOut)}>
            Sign in again
          </Button>
        </div>
      </div>
    </Panel>
  );
}

export function ServerSignOutNotice({ workspace }: { workspace: Workspace }) {
  const { busy, work, retrySignOut } = workspace;
  return (
    <Notice
      tone="error"
      action={
        <Button variant="secondary" disabled={busy} onClick={() => work(retrySignOut)}>
          Retry server sign-out
        </Button>
      }
    >
      {"Server sign-out is pending. Keep the app open and retry when online. If you close it first, contact Support to end the remaining session."}
    </Notice>
  );
}
