// One row of the campaign list: the creative's headline, its status, displays, money and actions.
import type { Workspace } from "../../workspace/workspace";
import type { CampaignRecord } from "../../client/campaigns";
import { isRecord } from "../../client/records";
import { Badge, Button } from "../../design";
import { money } from "../../money/amount";
import {
  archiveHold,
  canEdit,
  cpmMicros,
  hasBudget,
  isPromo,
  isRunning,
  isStopped,
  micros,
  remainingMicros,
  startBlocked,
  statusBadge,
  statusNotes,
} from "./campaign-figures";
import type { useCampaignList } from "./useCampaignList";

interface Props {
  workspace: Workspace;
  campaign: CampaignRecord;
  list: ReturnType<typeof useCampaignList>;
  features: boolean;
  edit: (campaign: CampaignRecord) => void;
  askArchive: (campaign: CampaignRecord) => void;
}

function checkoutFlags(workspace: Workspace) {
  const payments: Record<string, unknown> = isRecord(workspace.me?.payments) ? workspace.me.payments : {};
  const whop = isRecord(payments.whop) && payments.whop.checkout_available === true;
  return { whop, any: payments.checkout_available === true || whop };
}

function Figures({ campaign }: { campaign: CampaignRecord }) {
  const funded = typeof campaign.funded_impressions === "number";
  return (
    <>
      <td>
        {String(campaign.impressions ?? 0)}
        {funded && (
          <small className="campaign-row-note">
            {`${campaign.funded_impressions as number} funded · ${typeof campaign.bonus_impressions === "number" ? campaign.bonus_impressions : 0} free`}
          </small>
        )}
      </td>
      <td>
        {`${money(micros(campaign, "spent_micros"))} / ${money(micros(campaign, "funded_micros"))}`}
        <small className="campaign-row-note">
          {`${money(remainingMicros(campaign))} remaining · ${money(micros(campaign, "reserved_micros"), 4)} reserved`}
        </small>
      </td>
    </>
  );
}

export function CampaignRow({ workspace, campaign, list, features, edit, askArchive }: Props) {
  const { busy, me, addBudget } = workspace;
  const archivedView = list.view === "archived";
  const stopped = isStopped(campaign);
  const running = isRunning(campaign);
  const closure = typeof me?.closure_requested_at === "string" && me.closure_requested_at !== "";
  const live = me?.environment === "live";
  const checkout = checkoutFlags(workspace);
  const hold = archiveHold(campaign);

  return (
    <tr>
      <td>{String(campaign.headline ?? "")}</td>
      <td>
        <Badge tone={running ? "accent" : "neutral"}>{statusBadge(campaign, archivedView, cpmMicros(me))}</Badge>
        {statusNotes(campaign).map((note) => (
          <small key={note} className="campaign-row-note">
            {note}
          </small>
        ))}
      </td>
      <Figures campaign={campaign} />
      <td className="campaign-row-actions">
        {archivedView ? (
          <Button size="sm" disabled={busy} onClick={() => void list.actions.archive(campaign, false)}>
            Restore
          </Button>
        ) : (
          <>
            <Button size="sm" disabled={busy || stopped} onClick={() => void list.actions.checkDestination(campaign)}>
              Check destination
            </Button>
            <Button
              size="sm"
              disabled={busy || startBlocked(campaign, closure)}
              title={!running && !hasBudget(campaign) ? "Add budget before starting" : undefined}
              onClick={() => void list.actions.toggleRunning(campaign)}
            >
              {running ? "Pause" : "Start"}
            </Button>
            {features && isPromo(campaign) && (
              <Button size="sm" disabled={busy || closure} onClick={() => void list.actions.continuePaid(campaign)}>
                Continue with a paid campaign
              </Button>
            )}
            {!isPromo(campaign) && (
              <Button
                size="sm"
                disabled={busy || stopped || (live && !checkout.any)}
                onClick={() => addBudget({ campaign, checkout: live })}
              >
                {live ? "Add budget" : "Add test budget"}
              </Button>
            )}
            {!live && !isPromo(campaign) && (
              <Button
                size="sm"
                disabled={busy || stopped || !checkout.any}
                onClick={() => addBudget({ campaign, checkout: true })}
              >
                {checkout.whop ? "Test checkout" : "Stripe test checkout"}
              </Button>
            )}
            <Button
              size="sm"
              disabled={busy || !canEdit(campaign)}
              title={canEdit(campaign) ? undefined : "Pause this campaign before editing"}
              onClick={() => edit(campaign)}
            >
              Edit
            </Button>
            <Button size="sm" disabled={busy || hold !== null} title={hold ?? undefined} onClick={() => askArchive(campaign)}>
              Archive
            </Button>
          </>
        )}
      </td>
    </tr>
  );
}
