// The new-campaign form and, beside it, the live preview of the draft creative. The draft's fields
// are closed while an operation runs, so that a creation's success clears only what it sent.
import type { Workspace } from "../../workspace/workspace";
import { Button, CreativeShowcase, Field, Form, Heading, Icon, Input, Panel, SectionLabel, Select, Text } from "../../design";
import { money } from "../../money/amount";
import { adCategories, withChosen } from "./categories";
import { HeadlineField } from "./HeadlineField";
import { convertImage } from "./image-conversion";
import { SponsorBenefitFields } from "./SponsorBenefitFields";
import { cpmMicros } from "./campaign-figures";
import { fundingUnresolved, useCreateCampaign } from "./useCreateCampaign";

export function CampaignForm({ workspace, features }: { workspace: Workspace; features: boolean }) {
  const w = workspace;
  const submit = useCreateCampaign(workspace, features);
  const categories = withChosen(adCategories(w.me), w.category);
  const price = cpmMicros(w.me);
  // Every edit of the draft makes it a new request.
  const edit = <T,>(set: (value: T) => void) => (value: T) => {
    set(value);
    w.draftChanged();
  };
  const chooseImage = (file: File) =>
    w.work(async () => {
      const converted = await convertImage(file);
      w.setImage(converted);
      w.setUploadedAsset(null);
      w.draftChanged();
    });
  const removeImage = () => {
    w.setImage(null);
    w.setUploadedAsset(null);
    w.draftChanged();
  };
  const blocked =
    w.me === null || w.busy || fundingUnresolved(w) || (w.offerPerk !== null && !features);

  return (
    <div className="campaign-editor">
      <Form
        aria-label="New campaign"
        noValidate
        onSubmit={(event) => {
          event.preventDefault();
          void submit();
        }}
      >
        <SectionLabel>NEW CAMPAIGN</SectionLabel>
        <Heading level={2}>Your message, at a glance.</Heading>
        <HeadlineField placeholder="One clear idea" value={w.headline} change={edit(w.setHeadline)} disabled={w.busy} />
        <Field
          label="Offer details"
          help="Shown inside the app. Use plain text without links, contact details or installation instructions."
        >
          <textarea
            className="input"
            maxLength={1200}
            disabled={w.busy}
            value={w.offerDescription}
            onChange={(event) => edit(w.setOfferDescription)(event.target.value)}
          />
        </Field>
        <Field
          label="Destination URL"
          help="Used for advertiser review and safety checks. Customers view your offer inside the app."
        >
          <Input
            type="url"
            pattern="https://.*"
            placeholder="https://www.example.com"
            disabled={w.busy}
            value={w.url}
            onChange={(event) => edit(w.setUrl)(event.target.value)}
          />
        </Field>
        {(features || w.offerPerk !== null) && (
          <SponsorBenefitFields perk={w.offerPerk} change={edit(w.setOfferPerk)} disabled={!features || w.busy} />
        )}
        <Field label="Ad category">
          <Select value={w.category} disabled={w.busy} onChange={(event) => edit(w.setCategory)(event.target.value)}>
            {categories.map((category) => (
              <option key={category.id} value={category.id}>
                {category.label}
              </option>
            ))}
          </Select>
        </Field>
        <div className="campaign-look">
          <Field label="Background">
            <Input type="color" value={w.color} disabled={w.busy} onChange={(event) => edit(w.setColor)(event.target.value)} />
          </Field>
          <Field label="Image fit">
            <Select value={w.fit} disabled={w.busy} onChange={(event) => edit(w.setFit)(event.target.value as "contain" | "cover")}>
              <option value="contain">Fit whole logo</option>
              <option value="cover">Fill image area</option>
            </Select>
          </Field>
        </div>
        <Field label="Logo or image" help="PNG, JPEG or WebP, up to 5 MB. Images are resized to fit.">
          <Input
            type="file"
            accept="image/png,image/jpeg,image/webp"
            disabled={w.busy}
            onChange={(event) => {
              const file = event.target.files?.[0];
              event.target.value = "";
              if (file) void chooseImage(file);
            }}
          />
        </Field>
        {w.image && (
          <div className="campaign-image-choice">
            <Text>{w.image.name}</Text>
            <Button variant="plain" disabled={w.busy} onClick={removeImage}>
              Remove image
            </Button>
          </div>
        )}
        <Button type="submit" variant="primary" disabled={blocked}>
          Create campaign
        </Button>
      </Form>
      <Panel className="campaign-preview" aria-label="Live creative preview">
        <SectionLabel>
          <Icon name="monitor" size="caption" /> LIVE CREATIVE PREVIEW
        </SectionLabel>
        <CreativeShowcase headline={w.headline} color={w.color} image={w.image} fit={w.fit} />
        <Text>Recipients choose either the menu-bar item or the card in the familiar upper-right corner.</Text>
        <Text>
          <strong>{money(price)}</strong> per 1,000 qualifying displays
        </Text>
        <Text>No audience targeting. People opt in to receiving ads.</Text>
      </Panel>
    </div>
  );
}
