// Above the new-campaign form: the delivery notice of a live account, the launch-credit offer and,
// once claimed, its receipt.
import type { Workspace } from "../../workspace/workspace";
import { Button, CreditTicket, Icon, localDateTime, Notice } from "../../design";
import { creditMoney, money } from "../../money/amount";
import { claimedCredit } from "./launch-credit";

function claimDeadline(expiresAt: string) {
  const when = localDateTime(expiresAt);
  return when === null ? "Create your campaign below to use it." : `Create your campaign by ${when}`;
}

export function LaunchCreditCards({ workspace }: { workspace: Workspace }) {
  const { me, promo, promoReady, busy, claimPromo } = workspace;
  const settings = me?.settings as { delivery_available?: unknown } | null | undefined;
  const deliveryPaused = me?.environment === "live" && settings?.delivery_available === false;
  const promotion = promoReady === "ready" && promo?.can_claim ? promo.promotion : null;
  const claim = claimedCredit(promo);

  return (
    <>
      {deliveryPaused && (
        <Notice tone="warning">
          <strong>Ad delivery is temporarily unavailable</strong>{" "}
          Campaign creation and review are available. Running campaigns will begin receiving displays when the service
          resumes delivery.
        </Notice>
      )}
      {promotion && (
        <CreditTicket
          className="campaign-credit"
          amount={creditMoney(promotion.credit_micros)}
          description="Claim your new-advertiser credit and create one campaign. After review, you start it yourself, no payment needed. When the credit runs out, keep it running to receive free displays when funded inventory is unavailable."
          action={
            <Button variant="primary" disabled={busy} onClick={() => void claimPromo()}>
              {`Claim ${money(promotion.credit_micros)} credit`}
            </Button>
          }
        />
      )}
      {claim && (
        <CreditTicket
          className="campaign-credit"
          amount={claim.creditMicros !== 0 ? creditMoney(claim.creditMicros) : ""}
          eyebrow={claim.name}
          title="ADVERTISING CREDIT"
          status="Credit claimed"
          description={
            <>
              <Icon name="campaign" size="caption" /> One advertising campaign
            </>
          }
          metadata={claimDeadline(claim.expiresAt)}
          terms="Create the campaign below — after review you start it yourself. No payment needed."
        />
      )}
    </>
  );
}
