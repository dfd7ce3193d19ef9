// The campaign editor's draft, kept here so that it survives tab changes. Every change of a field
// goes through `draftChanged`: a changed draft is a new request, with a new idempotency key.
import { useCallback, useState } from "react";
import type { CampaignDraft, ConvertedImage, FundingIntent, OfferPerk, UploadedAsset } from "../../workspace/campaign-draft";

export const DEFAULT_HEADLINE = "A little inspiration for your day";

export function useCampaignDraft(): CampaignDraft & { clearDraft(): void } {
  const [headline, setHeadline] = useState(DEFAULT_HEADLINE);
  const [offerDescription, setOfferDescription] = useState("");
  const [offerPerk, setOfferPerk] = useState<OfferPerk | null>(null);
  const [url, setUrl] = useState("");
  const [color, setColor] = useState("#33251f");
  const [fit, setFit] = useState<"contain" | "cover">("contain");
  const [category, setCategory] = useState("uncategorized");
  const [image, setImage] = useState<ConvertedImage | null>(null);
  const [campaignKey, setCampaignKey] = useState(() => crypto.randomUUID());
  const [uploadedAsset, setUploadedAsset] = useState<UploadedAsset | null>(null);
  const [fundingIntent, setFundingIntent] = useState<FundingIntent | null>(null);

  const draftChanged = useCallback(() => {
    setCampaignKey(crypto.randomUUID());
    setFundingIntent(null);
  }, []);

  /** After a sign-out: empty texts, the defaults, a new key, no image, cache or intent. */
  const clearDraft = useCallback(() => {
    setHeadline("");
    setOfferDescription("");
    setOfferPerk(null);
    setUrl("");
    setColor("#33251f");
    setFit("contain");
    setCategory("uncategorized");
    setImage(null);
    setUploadedAsset(null);
    draftChanged();
  }, [draftChanged]);

  return {
    headline, setHeadline, offerDescription, setOfferDescription, offerPerk, setOfferPerk, url, setUrl,
    color, setColor, fit, setFit, category, setCategory, image, setImage, campaignKey, uploadedAsset,
    setUploadedAsset, fundingIntent, setFundingIntent, draftChanged, clearDraft,
  };
}
