// "Request account deletion?": pausing delivery comes first, so that a failed request still
// leaves ads paused; a repeat after a failure reuses the deletion key.
import type { Workspace } from "../../workspace/workspace";
import { requestDeletion } from "../../client/support";
import { Button, Dialog, Heading, Text } from "../../design";

interface DeletionDialogProps {
  workspace: Workspace;
  deletionKey: string;
  opener: HTMLElement | null;
  close(): void;
  requested(): void;
}

export function DeletionDialog({ workspace, deletionKey, opener, close, requested }: DeletionDialogProps) {
  const { busy, work, change, refresh } = workspace;
  const confirm = () =>
    void work(async () => {
      await change({ enabled: false });
      await requestDeletion(deletionKey);
      await refresh();
      requested();
    });

  return (
    <Dialog className="modal" labelledBy="deletion-title" returnFocus={opener} close={() => !busy && close()}>
      <Heading id="deletion-title">Request account deletion?</Heading>
      <Text>
        This pauses ads and running campaigns. Support must settle pending payments and determine which financial records need to be
        retained before deletion. This request does not immediately erase your account or balances.
      </Text>
      <div className="modal-actions">
        <Button disabled={busy} onClick={close}>
          Cancel
        </Button>
        <Button variant="danger" disabled={busy} onClick={confirm}>
          Confirm deletion request
        </Button>
      </div>
    </Dialog>
  );
}
