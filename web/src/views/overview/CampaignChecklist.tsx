// The advertiser's four campaign steps, marked done from the account's campaign list, which the
// checklist loads itself under the sign-in epoch it was made in.
import { useEffect, useState } from "react";
import { loadCampaigns } from "../../client/campaigns";
import { getSignInEpoch } from "../../client/state";
import { Badge, Icon, Text } from "../../design";
import { campaignProgress, type CampaignProgress } from "./campaign-progress";

const STEPS: ReadonlyArray<{ flag: keyof CampaignProgress; title: string; text: string }> = [
  { flag: "created", title: "Create an offer", text: "Write the headline and offer details your audience will see." },
  { flag: "approved", title: "Wait for review", text: "Campaigns must be approved before they can start. Check the review message in Campaigns." },
  { flag: "funded", title: "Choose a budget", text: "Add paid funds or use an available promotional credit. Promotional displays do not earn viewer rewards." },
  { flag: "running", title: "Start delivery", text: "Select Start in Campaigns when you are ready. No eligible audience or temporary service delays can mean waiting." },
];

export function CampaignChecklist() {
  const [progress, setProgress] = useState<CampaignProgress | null>(null);
  const [failed, setFailed] = useState(false);

  useEffect(() => {
    const epoch = getSignInEpoch();
    let mounted = true;
    const current = () => mounted && epoch === getSignInEpoch();
    loadCampaigns().then(
      (list) => current() && setProgress(campaignProgress(list)),
      () => current() && setFailed(true),
    );
    return () => {
      mounted = false;
    };
  }, []);

  return (
    <div className="campaign-checklist">
      {failed && <Text role="status">Current campaign progress is unavailable. Open Campaigns to check its status.</Text>}
      <ol>
        {STEPS.map((step, index) => {
          const done = progress?.[step.flag] === true;
          return (
            <li key={step.flag} className={done ? "is-done" : undefined}>
              <span className="checklist-mark" aria-hidden="true">
                {done ? <Icon name="check" size="caption" /> : index + 1}
              </span>
              <span className="checklist-copy">
                <strong>{step.title}</strong>
                <span>{step.text}</span>
              </span>
              {done && <Badge tone="success">Done</Badge>}
            </li>
          );
        })}
      </ol>
    </div>
  );
}
