// "Your account data": the account export, and the deletion request with its cancellation.
import { useRef, useState } from "react";
import type { Workspace } from "../../workspace/workspace";
import { exportAccount } from "../../account-export/exportAccount";
import { cancelDeletion } from "../../client/support";
import { Button, Panel, PanelTitle, Text } from "../../design";
import { DeletionDialog } from "./DeletionDialog";

interface AccountDataProps {
  workspace: Workspace;
  /** Whether the Support view is still shown: the export is wanted only while it is. */
  shown: () => boolean;
  setStatus(text: string): void;
  refreshRequests(): void;
}

export function AccountData({ workspace, shown, setStatus, refreshRequests }: AccountDataProps) {
  const { me, busy, work, refresh } = workspace;
  const [deletionKey, setDeletionKey] = useState(() => crypto.randomUUID());
  const [confirming, setConfirming] = useState(false);
  const opener = useRef<HTMLButtonElement | null>(null);
  if (me === null) return null;
  const deletionRequested = Boolean(me.closure_requested_at);

  const startExport = () =>
    void work(async () => {
      try {
        const saved = await exportAccount(me.user_id, shown, (text) => shown() && setStatus(text));
        if (shown()) setStatus(saved ? "Account export saved." : "Export cancelled.");
      } catch (failure) {
        // The error banner says what went wrong; a last "Collecting …" would read as still running.
        if (shown()) setStatus("");
        throw failure;
      }
    });

  const cancel = () =>
    void work(async () => {
      await cancelDeletion();
      await refresh();
      refreshRequests();
      setDeletionKey(crypto.randomUUID());
      if (shown()) setStatus("Deletion request cancelled. Ads stay paused until you resume.");
    });

  return (
    <Panel aria-label="Your account data">
      <PanelTitle title="Your account data" />
      <Text>
        Export your account records as JSON, including campaigns, display history, balances, payment records and support requests.
        Images and documents held by payment providers are not included; ask support for additional data.
      </Text>
      <div className="support-actions">
        <Button disabled={busy} onClick={startExport}>
          Export account records
        </Button>
        <Button
          variant="danger"
          disabled={busy || deletionRequested}
          onClick={(event) => {
            opener.current = event.currentTarget;
            setConfirming(true);
          }}
        >
          {deletionRequested ? "Deletion requested" : "Request account deletion"}
        </Button>
      </div>
      {deletionRequested && (
        <>
          <Text>Your deletion request pauses new ads and campaigns. You can still resolve balances and contact support.</Text>
          <Button disabled={busy} onClick={cancel}>
            Cancel deletion request
          </Button>
        </>
      )}
      {confirming && (
        <DeletionDialog
          workspace={workspace}
          deletionKey={deletionKey}
          opener={opener.current}
          close={() => setConfirming(false)}
          requested={() => {
            setConfirming(false);
            refreshRequests();
            if (shown()) setStatus("Deletion request received. Read its status and responses in your inbox.");
          }}
        />
      )}
    </Panel>
  );
}
