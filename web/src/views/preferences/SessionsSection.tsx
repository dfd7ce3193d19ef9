// "Sign-in sessions": where this account is signed in, and signing out every other session.
import { useRef, useState } from "react";
import type { Workspace } from "../../workspace/workspace";
import { getSignInEpoch } from "../../client/state";
import { Button, DataTable, Dialog, Heading, localDateTime, Notice, Panel, PanelTitle, Text } from "../../design";
import { signOutOthersQuestion, unlistedText } from "./sessions";
import { useSessions } from "./useSessions";

const shownTime = (value: string | null) => localDateTime(value) ?? "Unknown";

export function SessionsSection({ workspace }: { workspace: Workspace }) {
  const { busy, work } = workspace;
  const sessions = useSessions(workspace);
  const { list, loading, signingOut } = sessions;
  // The sign-in epoch the confirmation was opened under; null while it is closed.
  const [confirming, setConfirming] = useState<number | null>(null);
  const opener = useRef<HTMLButtonElement | null>(null);
  const question = list ? signOutOthersQuestion(list) : null;
  const unlisted = list ? unlistedText(list) : "";

  const confirm = () => {
    if (confirming !== getSignInEpoch() || signingOut) return;
    void work(async () => {
      try {
        await sessions.signOutOthers();
      } finally {
        setConfirming(null);
      }
    });
  };

  return (
    <Panel aria-label="Sign-in sessions">
      <PanelTitle
        title="Sign-in sessions"
        action={
          <Button variant="plain" disabled={loading || busy} onClick={() => void sessions.load()}>
            Check sessions
          </Button>
        }
      />
      <Text>
        {list ? `Signed-in sessions for this account: ${list.total}.` : "Where this account is signed in, on the web and in the app."}
      </Text>
      {loading && <Text role="status">Loading sessions…</Text>}
      {sessions.alert !== "" && <Notice tone="error">{sessions.alert}</Notice>}
      {sessions.message !== "" && <Text role="status">{sessions.message}</Text>}
      {sessions.note !== "" && <Text>{sessions.note}</Text>}
      {list && (
        <DataTable columns={["Session", "Created", "Last updated", "Expires"]}>
          {list.items.map((session) => (
            <tr key={session.id}>
              <td>
                {session.label}
                <br />
                {session.current ? "This session" : "Other session"}
              </td>
              <td>{shownTime(session.created_at)}</td>
              <td>{shownTime(session.updated_at)}</td>
              <td>{shownTime(session.expires_at)}</td>
            </tr>
          ))}
        </DataTable>
      )}
      {unlisted !== "" && <Text>{unlisted}</Text>}
      <Text>
        These are account sign-ins. “Your devices” lists ad-delivery registrations and is separate. If you do not recognize a
        session, also secure the email account you use to sign in.
      </Text>
      <Text>
        Signing out other sessions revokes every sign-in except this one. It cannot be undone from here; you can sign in again on
        those devices.
      </Text>
      <Button
        disabled={busy || loading || signingOut || list === null || list.total <= 1}
        onClick={(event) => {
          opener.current = event.currentTarget;
          setConfirming(getSignInEpoch());
        }}
      >
        Sign out other sessions
      </Button>
      {confirming !== null && question && (
        <Dialog className="modal" labelledBy="sign-out-others-title" returnFocus={opener.current} close={() => !signingOut && setConfirming(null)}>
          <Heading id="sign-out-others-title">{question.title}</Heading>
          <Text>{question.text}</Text>
          <div className="modal-actions">
            <Button variant="danger" disabled={signingOut} onClick={confirm}>
              Sign out
            </Button>
            <Button disabled={signingOut} onClick={() => setConfirming(null)}>
              Cancel
            </Button>
          </div>
        </Dialog>
      )}
    </Panel>
  );
}
