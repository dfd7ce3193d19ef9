// The campaign editor's draft as the views see it: its fields, their setters and the pictures.
import type { Setter } from "./workspace";

export interface OfferPerk {
  kind: "discount" | "extended_trial" | "exclusive_offer";
  title: string;
  terms: string;
  expires_at: string;
  redemption_code: string | null;
}

/** A chosen picture after conversion: the PNG in Base64, as a data address, and the file's name. */
export interface ConvertedImage {
  png_base64: string;
  preview: string;
  name: string;
}

export interface UploadedAsset {
  preview: string;
  id: string;
}

export interface FundingIntent {
  key: string;
  claimId: string | null;
}

export interface CampaignDraft {
  headline: string;
  setHeadline: Setter<string>;
  offerDescription: string;
  setOfferDescription: Setter<string>;
  offerPerk: OfferPerk | null;
  setOfferPerk: Setter<OfferPerk | null>;
  url: string;
  setUrl: Setter<string>;
  color: string;
  setColor: Setter<string>;
  fit: "contain" | "cover";
  setFit: Setter<"contain" | "cover">;
  category: string;
  setCategory: Setter<string>;
  image: ConvertedImage | null;
  setImage: Setter<ConvertedImage | null>;
  campaignKey: string;
  uploadedAsset: UploadedAsset | null;
  setUploadedAsset: Setter<UploadedAsset | null>;
  fundingIntent: FundingIntent | null;
  setFundingIntent: Setter<FundingIntent | null>;
  /** A field changed: new key, no funding intent. */
  draftChanged(): void;
}
