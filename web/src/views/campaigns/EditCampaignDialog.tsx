// Editing a paused campaign. The dialog makes its own idempotency key when it opens and anew on
// every change, and keeps its own uploaded-image cache, so a repeated save sends the same request.
// Its fields are closed while an operation runs, so that a save sends and closes on what was typed.
import { useId, useRef, useState } from "react";
import type { ConvertedImage, OfferPerk, UploadedAsset } from "../../workspace/campaign-draft";
import type { Workspace } from "../../workspace/workspace";
import { reasonText } from "../../bridge/reason-text";
import { editCampaign, uploadAsset, type CampaignRecord } from "../../client/campaigns";
import { isRecord } from "../../client/records";
import { creativeTextColour, Button, Dialog, Field, Heading, Input, Notice, Select, Text } from "../../design";
import { errorText } from "../../messages/error-text";
import { isSessionError } from "../../messages/session-errors";
import { adCategories, withChosen } from "./categories";
import { checkCreative } from "./creative-check";
import { HeadlineField } from "./HeadlineField";
import { convertImage } from "./image-conversion";
import { SponsorBenefitFields } from "./SponsorBenefitFields";
import { BENEFITS_UNAVAILABLE } from "./useCreateCampaign";

interface Props {
  workspace: Workspace;
  campaign: CampaignRecord;
  features: boolean;
  close: () => void;
}

const text = (value: unknown) => (typeof value === "string" ? value : "");

function perkOf(campaign: CampaignRecord): OfferPerk | null {
  const perk = campaign.offer_perk;
  if (!isRecord(perk)) return null;
  return {
    kind: perk.kind as OfferPerk["kind"],
    title: text(perk.title),
    terms: text(perk.terms),
    expires_at: text(perk.expires_at),
    redemption_code: typeof perk.redemption_code === "string" ? perk.redemption_code : null,
  };
}

export function EditCampaignDialog({ workspace, campaign, features, close }: Props) {
  const { busy, work, reportError } = workspace;
  const titleId = useId();
  const [headline, setHeadline] = useState(text(campaign.headline));
  const [description, setDescription] = useState(text(campaign.offer_description));
  const [url, setUrl] = useState(text(campaign.destination_url));
  const [perk, setPerk] = useState(perkOf(campaign));
  const [perkEdited, setPerkEdited] = useState(false);
  const [category, setCategory] = useState(text(campaign.category_id) || "uncategorized");
  const [color, setColor] = useState(text(campaign.background) || "#33251f");
  const [fit, setFit] = useState<"contain" | "cover">(campaign.image_fit === "cover" ? "cover" : "contain");
  const [keptAsset, setKeptAsset] = useState<string | null>(text(campaign.asset_id) || null);
  const [image, setImage] = useState<ConvertedImage | null>(null);
  const [key, setKey] = useState(() => crypto.randomUUID());
  const [alert, setAlert] = useState("");
  const uploaded = useRef<UploadedAsset | null>(null);

  const options = withChosen(adCategories(workspace.me), category);

  const changed = <T,>(set: (value: T) => void) => (value: T) => {
    set(value);
    setKey(crypto.randomUUID());
  };

  const fail = (failure: unknown) => {
    if (isSessionError(reasonText(failure))) reportError(failure);
    else if (reasonText(failure) !== "obsolete_request") setAlert(errorText(failure));
  };

  const replace = (file: File) =>
    work(async () => {
      setAlert("");
      try {
        const converted = await convertImage(file);
        changed(setImage)(converted);
        uploaded.current = null;
      } catch (failure) {
        fail(failure);
      }
    });

  const removeImage = () => {
    setKeptAsset(null);
    uploaded.current = null;
    changed(setImage)(null);
  };

  const save = () =>
    work(async () => {
      setAlert("");
      try {
        if (perkEdited && !features) throw new Error(BENEFITS_UNAVAILABLE);
        const checked = checkCreative({
          headline,
          offer_description: description,
          ...(features && { offer_perk: perk }),
          destination_url: url,
          background: color,
          image_fit: fit,
          category_id: category,
          asset_id: keptAsset,
        });
        let assetId = keptAsset;
        if (image !== null) {
          if (uploaded.current?.preview !== image.preview) {
            uploaded.current = { preview: image.preview, id: await uploadAsset(image.png_base64) };
          }
          assetId = uploaded.current.id;
        }
        await editCampaign({ ...checked, asset_id: assetId, id: campaign.id, revision: campaign.revision, idempotency_key: key });
        close();
        workspace.setReload((count) => count + 1);
      } catch (failure) {
        fail(failure);
      }
    });

  return (
    <Dialog className="modal campaign-edit" labelledBy={titleId} close={() => !busy && close()}>
      <form
        noValidate
        onSubmit={(event) => {
          event.preventDefault();
          void save();
        }}
      >
        <Heading level={2} id={titleId}>
          Edit campaign
        </Heading>
        <Text>Changes apply to future displays. Existing displays keep the original ad.</Text>
        {alert !== "" && <Notice tone="error">{alert}</Notice>}
        <HeadlineField autoFocus value={headline} change={changed(setHeadline)} disabled={busy} />
        <Field label="Offer details" help="Plain text shown inside the app. Changes require review.">
          <textarea
            className="input"
            maxLength={1200}
            value={description}
            disabled={busy}
            onChange={(event) => changed(setDescription)(event.target.value)}
          />
        </Field>
        <Field label="Destination URL" help="Used for advertiser review and safety checks. Customers stay inside the app.">
          <Input type="url" pattern="https://.*" value={url} disabled={busy} onChange={(event) => changed(setUrl)(event.target.value)} />
        </Field>
        {features && (
          <SponsorBenefitFields
            perk={perk}
            change={(next) => {
              setPerkEdited(true);
              changed(setPerk)(next);
            }}
            disabled={busy}
          />
        )}
        <Field label="Ad category">
          <Select value={category} disabled={busy} onChange={(event) => changed(setCategory)(event.target.value)}>
            {options.map((entry) => (
              <option key={entry.id} value={entry.id}>
                {entry.label}
              </option>
            ))}
          </Select>
        </Field>
        <Field label="Background color">
          <Input type="color" value={color} disabled={busy} onChange={(event) => changed(setColor)(event.target.value)} />
        </Field>
        <Field label="Image fit">
          <Select value={fit} disabled={busy} onChange={(event) => changed(setFit)(event.target.value as "contain" | "cover")}>
            <option value="contain">Rounded logo</option>
            <option value="cover">Fill the card</option>
          </Select>
        </Field>
        <Field label="Replace image">
          <Input
            type="file"
            accept="image/png,image/jpeg,image/webp"
            disabled={busy}
            onChange={(event) => {
              const file = event.target.files?.[0];
              event.target.value = "";
              if (file) void replace(file);
            }}
          />
        </Field>
        {(keptAsset !== null || image !== null) && (
          <Button variant="plain" disabled={busy} onClick={removeImage}>
            Remove image
          </Button>
        )}
        {keptAsset !== null && image === null && <Text>The current image will be kept unless you replace or remove it.</Text>}
        <div className="campaign-edit-preview" style={{ background: color, color: creativeTextColour(color) }}>
          {image && <img src={image.preview} alt="" style={{ objectFit: fit }} />}
          <strong>{headline || "Your headline"}</strong>
        </div>
        <div className="modal-actions">
          <Button disabled={busy} onClick={close}>
            Cancel editing
          </Button>
          <Button type="submit" variant="primary" disabled={busy}>
            Save campaign
          </Button>
        </div>
      </form>
    </Dialog>
  );
}
