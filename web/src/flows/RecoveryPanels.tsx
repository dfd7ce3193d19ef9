// The ways back from a failed start, a session that is gone and an unconfirmed server sign-out;
// none of them needs a restart.
import type { Workspace } from "../workspace/workspace";
import { desktop } from "../bridge/bridge";
import { Button, Heading, IconTile, Notice, Panel, Text } from "../design";

export function WorkspaceRecovery({ workspace }: { workspace: Workspace }) {
  const { startupError, busy, setStartupAttempt, work, signOut } = workspace;
  return (
    <Panel className="account-flow" aria-label="Workspace recovery">
      <IconTile icon="info" tone="danger" />
      <div className="account-flow-copy">
        <Heading level={2}>Your workspace could not open.</Heading>
        <Text role="alert">{startupError}</Text>
        <div className="account-flow-actions">
          <Button variant="primary" disabled={busy} onClick={() => setStartupAttempt((attempt) => attempt + 1)}>
            Retry opening workspace
          </Button>
          {desktop && (
            <Button variant="secondary" disabled={busy} onClick={() => work(signOut)}>
              Sign out
            </Button>
          )}
        </div>
      </div>
    </Panel>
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
