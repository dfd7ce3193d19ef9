// The Support tab: for a restricted account first the pause notice and the Security section, then
// the sign-in sessions, contact support, the requests and the account data. One status line
// carries what the tab's own operations report.
import { useCallback, useState } from "react";
import { useShown } from "../../hooks/useShown";
import type { Workspace } from "../../workspace/workspace";
import { Button, Panel, PanelTitle, Text } from "../../design";
import { SecuritySection } from "../../security/section/SecuritySection";
import { SessionsSection } from "../preferences/SessionsSection";
import { AccountData } from "./AccountData";
import { ContactSupport } from "./ContactSupport";
import { SupportRequests } from "./SupportRequests";
import "./support.css";

export function SupportView({ workspace }: { workspace: Workspace }) {
  const { me, busy, work, signOut } = workspace;
  const [status, setStatus] = useState("");
  const [refreshes, setRefreshes] = useState(0);
  const shown = useShown();
  const refreshRequests = useCallback(() => setRefreshes((count) => count + 1), []);

  if (me === null) {
    return (
      <Panel aria-label="Support and your data">
        <PanelTitle title="Support and your data" />
        <Text>Sign in to send a private request and read responses in your account.</Text>
      </Panel>
    );
  }

  return (
    <>
      {me.restricted && (
        <>
          <Panel aria-label="Your account is paused">
            <PanelTitle title="Your account is paused" />
            <Text>You can contact support, export your records, and request deletion while your account is reviewed.</Text>
            <Button disabled={busy} onClick={() => void work(signOut)}>
              Sign out
            </Button>
          </Panel>
          <SecuritySection key={`security-${me.user_id}`} setNotice={workspace.setNotice} reportError={workspace.reportError} />
        </>
      )}
      <SessionsSection key={`sessions-${me.user_id}`} workspace={workspace} />
      {status !== "" && (
        <Text role="status" className="support-status">
          {status}
        </Text>
      )}
      <ContactSupport workspace={workspace} shown={shown} setStatus={setStatus} sent={refreshRequests} />
      <SupportRequests workspace={workspace} refreshes={refreshes} refresh={refreshRequests} />
      <AccountData workspace={workspace} shown={shown} setStatus={setStatus} refreshRequests={refreshRequests} />
    </>
  );
}
