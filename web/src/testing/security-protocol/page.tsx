// The Security section as the workspace shows it, reduced to what the section uses of the
// workspace: the notice banner, the error banner, and the sign-in prompt that a session error
// raises (the section's own dialogs stay mounted above it, as on the page).
import { act, useState } from "react";
import { reasonText } from "../../bridge/reason-text";
import { raiseSignInEpoch } from "../../client/state";
import { isSessionError } from "../../messages/session-errors";
import { SecuritySection } from "../../security/section/SecuritySection";
import { render, type Rendered } from "../render";

export interface PageEvents {
  /** A notice as the section set it, at the moment it set it. */
  notice(text: string): void;
  /** The person pressed "Sign in again": the native side signs in afresh. */
  signIn(): Promise<void>;
}

interface Controls {
  reload(): void;
}

function Shell({ events, controls }: { events: PageEvents; controls: Controls }) {
  const [notice, setNotice] = useState("");
  const [error, setError] = useState("");
  const [sessionIssue, setSessionIssue] = useState(false);
  const [mount, setMount] = useState(0);
  controls.reload = () => setMount((value) => value + 1);
  const reportError = (failure: unknown) => {
    const text = reasonText(failure);
    if (text === "obsolete_request") return;
    if (isSessionError(text)) {
      setSessionIssue(true);
      setError("");
    } else {
      setError(text);
    }
  };
  return (
    <>
      {notice !== "" && <p role="status" data-notice>{notice}</p>}
      {error !== "" && <p role="alert" data-error>{error}</p>}
      {sessionIssue && (
        <div data-sign-in-prompt>
          <h2>Sign in to continue.</h2>
          <button
            type="button"
            onClick={() =>
              void events.signIn().then(() => {
                raiseSignInEpoch();
                setSessionIssue(false);
              })
            }
          >
            Sign in again
          </button>
        </div>
      )}
      <SecuritySection
        key={mount}
        setNotice={(text) => {
          events.notice(text);
          setNotice(text);
        }}
        reportError={reportError}
      />
    </>
  );
}

export interface SecurityPage {
  /** The page loaded again: the section starts over, the native session stays. */
  reload(): void;
  unmount(): void;
}

export function openSecurityPage(events: PageEvents): SecurityPage {
  const controls: Controls = { reload: () => undefined };
  const rendered: Rendered = render(<Shell events={events} controls={controls} />);
  return {
    reload: () => act(() => controls.reload()),
    unmount: () => rendered.unmount(),
  };
}
