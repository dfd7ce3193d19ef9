// The Campaigns tab: the launch-credit cards, the new-campaign form with its live preview, and
// the list of the account's campaigns with the checkout history below it.
import type { Workspace } from "../../workspace/workspace";
import { CheckoutHistory } from "../../money/CheckoutHistory";
import { CampaignForm } from "./CampaignForm";
import { CampaignList } from "./CampaignList";
import { LaunchCreditCards } from "./LaunchCreditCards";
import { useAdvertiserFeatures } from "./useAdvertiserFeatures";
import "./campaigns.css";

export function CampaignsView({ workspace }: { workspace: Workspace }) {
  const features = useAdvertiserFeatures(workspace);
  return (
    <div className="campaigns">
      <LaunchCreditCards workspace={workspace} />
      <CampaignForm workspace={workspace} features={features} />
      {workspace.me !== null && <CampaignList workspace={workspace} features={features} />}
      {workspace.me !== null && <CheckoutHistory workspace={workspace} />}
    </div>
  );
}
