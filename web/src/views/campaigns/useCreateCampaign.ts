// The new-campaign form's submit. The draft key is the idempotency key: a failed or repeated
// submit of an unchanged draft sends the same key (and the claim pinned by the funding intent),
// and an image already uploaded for this preview is not sent again.
import { useCallback, useRef } from "react";
import type { Workspace } from "../../workspace/workspace";
import { createCampaign, uploadAsset } from "../../client/campaigns";
import { getSignInEpoch } from "../../client/state";
import { checkCreative } from "./creative-check";
import { claimedCredit, claimExpired } from "./launch-credit";

export const FUNDING_LOADING = "Your campaign funding is still loading. Try again in a moment.";
export const BENEFITS_UNAVAILABLE = "Sponsor benefits are temporarily unavailable. Refresh campaigns and retry.";
export const CREDIT_EXPIRED = "Your launch credit expired before it was used. Refresh to check your credit.";
export const CREDIT_UNCONFIRMED =
  "Your launch credit could not be confirmed on this campaign. Check the campaign list, then retry.";

/** Whether the launch-credit status still holds creation back. */
export function fundingUnresolved({ promoReady, loading }: Workspace): boolean {
  return promoReady === "unresolved" || promoReady === "failed" || loading;
}

export function useCreateCampaign(workspace: Workspace, features: boolean, now: () => number = Date.now) {
  const { work } = workspace;
  const latest = useRef({ workspace, features, now });
  latest.current = { workspace, features, now };
  return useCallback(
    () =>
      work(async () => {
        const { workspace: w, features, now } = latest.current;
        const epoch = getSignInEpoch();
        const key = w.campaignKey;
        if (fundingUnresolved(w)) throw new Error(FUNDING_LOADING);
        if (w.offerPerk !== null && !features) throw new Error(BENEFITS_UNAVAILABLE);

        const retry = w.fundingIntent?.key === key;
        const claimed = claimedCredit(w.promo);
        const claimId = retry ? w.fundingIntent!.claimId : (claimed?.id ?? null);

        const checked = checkCreative({
          headline: w.headline,
          offer_description: w.offerDescription,
          ...(features && { offer_perk: w.offerPerk }),
          destination_url: w.url,
          background: w.color,
          image_fit: w.fit,
          category_id: w.category,
        });

        let assetId = w.image === null ? null : (w.uploadedAsset?.id ?? null);
        if (w.image !== null && w.image.preview !== w.uploadedAsset?.preview) {
          const id = await uploadAsset(w.image.png_base64);
          if (getSignInEpoch() !== epoch) return;
          w.setUploadedAsset({ preview: w.image.preview, id });
          assetId = id;
        }

        if (!retry && claimed !== null && claimExpired(claimed, now())) {
          throw new Error(CREDIT_EXPIRED);
        }

        w.setFundingIntent({ key, claimId });
        const reply = await createCampaign({
          ...checked,
          asset_id: assetId,
          idempotency_key: key,
          ...(claimId !== null && { promo_claim_id: claimId }),
        });
        if (getSignInEpoch() !== epoch) return;
        if (claimId !== null && (reply.funding_source !== "promo" || reply.promo_claim_id !== claimId)) {
          throw new Error(CREDIT_UNCONFIRMED);
        }
        w.draftChanged();
        w.setHeadline("");
        w.setOfferDescription("");
        w.setOfferPerk(null);
        w.setUrl("");
        w.setReload((count) => count + 1);
        w.setNotice(
          reply.funding_source === "promo"
            ? "Promo campaign created. Start it from the campaign list once it is approved."
            : "Campaign created for review. Add budget after the offer is approved.",
        );
      }),
    [work],
  );
}
