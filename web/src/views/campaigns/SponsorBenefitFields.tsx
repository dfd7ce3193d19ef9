// The optional sponsor benefit of a creative, in the create form and the edit dialog. Its expiry
// is entered in local time and kept as the UTC time the backend receives.
import type { OfferPerk } from "../../workspace/campaign-draft";
import { Field, Input, Select, Text } from "../../design";
import { PERK_KINDS } from "./creative-check";

const KIND_LABELS: Record<OfferPerk["kind"], string> = {
  discount: "Discount",
  extended_trial: "Extended trial",
  exclusive_offer: "Exclusive offer",
};

const EMPTY_PERK: Omit<OfferPerk, "kind"> = { title: "", terms: "", expires_at: "", redemption_code: null };

/** The stored UTC time as a local date-and-time input value, to the minute. */
export function localMinutes(utc: string): string {
  const time = new Date(utc);
  if (utc === "" || Number.isNaN(time.getTime())) return "";
  const pad = (n: number) => String(n).padStart(2, "0");
  return `${time.getFullYear()}-${pad(time.getMonth() + 1)}-${pad(time.getDate())}T${pad(time.getHours())}:${pad(time.getMinutes())}`;
}

/** A local date-and-time input value as UTC with milliseconds; "" when emptied or unreadable. */
export function utcFromLocal(local: string): string {
  const time = new Date(local);
  return local === "" || Number.isNaN(time.getTime()) ? "" : time.toISOString();
}

interface Props {
  perk: OfferPerk | null;
  change: (perk: OfferPerk | null) => void;
  disabled: boolean;
}

export function SponsorBenefitFields({ perk, change, disabled }: Props) {
  // A type change keeps what was entered for the other fields.
  const setKind = (kind: string) =>
    change(kind === "" ? null : { ...EMPTY_PERK, ...perk, kind: kind as OfferPerk["kind"] });
  const set = (fields: Partial<OfferPerk>) => perk && change({ ...perk, ...fields });
  return (
    <fieldset className="sponsor-benefit" disabled={disabled}>
      <legend>Sponsor benefit (optional)</legend>
      <Text className="field-help">
        Offer a discount, longer trial or exclusive benefit that your business funds. Benefits and terms require review.
      </Text>
      <Field label="Benefit type">
        <Select value={perk?.kind ?? ""} onChange={(event) => setKind(event.target.value)}>
          <option value="">No additional benefit</option>
          {PERK_KINDS.map((kind) => (
            <option key={kind} value={kind}>
              {KIND_LABELS[kind]}
            </option>
          ))}
        </Select>
      </Field>
      {perk && (
        <>
          <Field label="Benefit" help="State the actual benefit, including its amount or duration.">
            <Input required maxLength={80} value={perk.title} onChange={(event) => set({ title: event.target.value })} />
          </Field>
          <Field
            label="Benefit terms"
            help="Include eligibility and any purchase requirement. Plain text only, without links or contact details."
          >
            <textarea
              className="input"
              required
              maxLength={600}
              value={perk.terms}
              onChange={(event) => set({ terms: event.target.value })}
            />
          </Field>
          <Field label="Benefit expires (your local time)">
            <Input
              type="datetime-local"
              value={localMinutes(perk.expires_at)}
              onChange={(event) => set({ expires_at: utcFromLocal(event.target.value) })}
            />
          </Field>
          <Field label="Redemption code (optional)" help="Shown inside the reviewed offer until the benefit expires.">
            <Input
              maxLength={64}
              pattern="[A-Za-z0-9 _\-]*"
              value={perk.redemption_code ?? ""}
              onChange={(event) => set({ redemption_code: event.target.value === "" ? null : event.target.value })}
            />
          </Field>
        </>
      )}
    </fieldset>
  );
}
