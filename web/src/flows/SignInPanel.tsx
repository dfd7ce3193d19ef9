// Google sign-in. A failure after the sign-in itself keeps `verified`, so the retry reopens the
// workspace without signing in a second time.
import type { Workspace } from "../workspace/workspace";
import { desktop } from "../bridge/bridge";
import * as commands from "../client/commands";
import { Button, Heading, IconTile, Panel, Text } from "../design";

export function SignInPanel({ workspace }: { workspace: Workspace }) {
  const { verified, googleWaiting, busy, work, reportError, setGoogleWaiting, setVerified, setInfo, refresh, signInReason, error } = workspace;

  const open = () =>
    work(async () => {
      // In a browser the tab leaves for Google; the sign-in finishes when it comes back.
      let leaving = false;
      try {
        if (!verified) {
          setGoogleWaiting(true);
          leaving = (await commands.googleSignIn()) === "leaving";
          if (leaving) return;
          setVerified(true);
        }
        if (desktop) setInfo(await commands.appInfo());
        await refresh();
      } finally {
        if (!leaving) setGoogleWaiting(false);
      }
    });

  // Outside `work`, which the running sign-in occupies.
  const cancel = () => {
    commands.googleCancel().catch(reportError);
  };

  return (
    <Panel className="account-flow sign-in-panel" aria-label="Sign in">
      <IconTile icon="sparkles" />
      <div className="account-flow-copy">
        <Heading level={2}>One account, both sides.</Heading>
        <Text>
          {verified
            ? "Your account is connected. Retry opening your workspace to continue."
            : "Create an account or sign in with Google to earn from ads or create your own."}
        </Text>
        {/* A failed sign-in's banner says the same already. */}
        {signInReason !== "" && signInReason !== error && <Text role="alert">{signInReason}</Text>}
        <div className="account-flow-actions">
          <Button variant="primary" className="google-button" disabled={busy} onClick={open}>
            {verified ? "Retry opening workspace" : googleWaiting ? "Waiting for Google…" : "Continue with Google"}
          </Button>
          {googleWaiting && desktop && (
            <>
              <Text role="status">Finish signing in with Google in your browser.</Text>
              <Button variant="text" onClick={cancel}>
                Cancel sign-in
              </Button>
            </>
          )}
        </div>
      </div>
    </Panel>
  );
}

/** Shown once start-up is done and clean, the app is set up, and nobody is signed in. */
export function showsSignIn(workspace: Workspace): boolean {
  const { initializing, startupError, info, me, sessionIssue } = workspace;
  return !initializing && startupError === "" && info?.configured === true && me === null && !sessionIssue;
}
