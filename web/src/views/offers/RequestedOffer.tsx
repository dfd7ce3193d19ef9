// The offer dialog of the workspace's request slot: shown while the account may see offers, and
// after a contact request it hands over to the Offers inbox.
import type { Workspace } from "../../workspace/workspace";
import { OfferDialog } from "./OfferDialog";

export const REQUEST_SENT = "Request sent. Read the advertiser’s response in your Offers inbox.";

export function RequestedOffer({ workspace }: { workspace: Workspace }) {
  const { offerRequest, me, sessionIssue, setOfferRequest } = workspace;
  if (offerRequest === null || me?.restricted || sessionIssue || (me === null && !offerRequest.demo)) return null;
  const close = () => setOfferRequest(null);
  const contacted = () => {
    close();
    workspace.setTab("Offers");
    workspace.setReload((count) => count + 1);
    workspace.setNotice(REQUEST_SENT);
  };
  return (
    <OfferDialog
      key={`${offerRequest.placement}:${String(offerRequest.demo)}`}
      placementId={offerRequest.placement}
      demo={offerRequest.demo}
      close={close}
      reportError={workspace.reportError}
      contacted={contacted}
    />
  );
}
