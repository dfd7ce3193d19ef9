// The offer dialog: an offer shown inside the application, or the example offer of a test
// placement; its report replaces it until the report is done or closed.
import { useId, useState } from "react";
import { Button, Dialog, Heading, Text } from "../../design";
import { OfferBody } from "./OfferBody";
import { ReportAdDialog } from "./ReportAdDialog";

export interface OfferDialogProps {
  placementId: string;
  demo: boolean;
  close: () => void;
  reportError: (failure: unknown) => void;
  contacted: () => void;
}

function DemoOffer({ close }: { close: () => void }) {
  const titleId = useId();
  return (
    <Dialog className="modal offer-dialog" labelledBy={titleId} close={close}>
      <span className="eyebrow">EXAMPLE OFFER</span>
      <Heading level={2} id={titleId}>
        Discover something worthwhile
      </Heading>
      <Text>This is how an offer opens inside Orvane. No advertiser website is loaded.</Text>
      <Text>Real offers let you save them or contact the advertiser here.</Text>
      <div className="modal-actions">
        <Button onClick={close}>Close offer</Button>
      </div>
    </Dialog>
  );
}

export function OfferDialog({ placementId, demo, close, reportError, contacted }: OfferDialogProps) {
  const [reporting, setReporting] = useState<string | null>(null);
  if (demo) return <DemoOffer close={close} />;
  if (reporting !== null) {
    return (
      <ReportAdDialog
        placementId={placementId}
        headline={reporting}
        reportError={reportError}
        done={close}
        close={() => setReporting(null)}
      />
    );
  }
  return (
    <OfferBody placementId={placementId} close={close} reportError={reportError} contacted={contacted} report={setReporting} />
  );
}
