// Asks before a campaign is archived; it cannot be closed while an operation runs.
import { useId } from "react";
import { Button, Dialog, Heading, Notice, Text } from "../../design";
import type { CampaignRecord } from "../../client/campaigns";

interface Props {
  campaign: CampaignRecord;
  error: string;
  busy: boolean;
  archive: () => void;
  close: () => void;
}

export function ArchiveDialog({ campaign, error, busy, archive, close }: Props) {
  const titleId = useId();
  return (
    <Dialog className="modal" labelledBy={titleId} close={() => !busy && close()}>
      <Heading level={2} id={titleId}>{`Archive ${String(campaign.headline ?? "")}?`}</Heading>
      <Text>You can restore it later. Its remaining budget and accounting history will be kept.</Text>
      {error !== "" && <Notice tone="error">{error}</Notice>}
      <div className="modal-actions">
        <Button autoFocus disabled={busy} onClick={close}>
          Keep campaign
        </Button>
        <Button variant="danger" disabled={busy} onClick={archive}>
          Archive campaign
        </Button>
      </div>
    </Dialog>
  );
}
