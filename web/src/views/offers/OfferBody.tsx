// A loaded offer: its texts, image, benefit or partnership line, and its actions.
import { useId } from "react";
import type { Offer, Perk } from "../../client/offers";
import { REQUEST_KINDS, type RequestKind } from "../../client/offers";
import { Button, Dialog, Field, Heading, localDateTime, Notice, Select, Text } from "../../design";
import "./offers.css";
import { useOffer } from "./useOffer";

interface OfferBodyProps {
  placementId: string;
  close: () => void;
  reportError: (failure: unknown) => void;
  contacted: () => void;
  /** Opens the report of the offer with this headline. */
  report: (headline: string) => void;
}

function PerkSection({ perk }: { perk: Perk }) {
  const until = localDateTime(perk.expires_at);
  const expired = perk.expired || until === null || !(Date.parse(perk.expires_at) > Date.now());
  return (
    <section className="offer-perk" aria-label="Sponsor benefit">
      <Heading level={3}>{perk.title}</Heading>
      <Text>{perk.terms}</Text>
      <Text>
        {expired ? "Expired" : `Available until ${until}. Provided by the advertiser, subject to these terms.`}
      </Text>
      {!expired && perk.redemption_code !== null && <Text>{`Redemption code: ${perk.redemption_code}`}</Text>}
      <Text>Use the contact request below for availability and redemption details. This benefit does not add cash earnings.</Text>
    </section>
  );
}

function description(offer: Offer): string {
  if (offer.description !== "") return offer.description;
  return offer.partnership ? "Discover this Orvane partner." : "Contact the advertiser to express your interest in this offer.";
}

export function OfferBody({ placementId, close, reportError, contacted, report }: OfferBodyProps) {
  const titleId = useId();
  const { offer, loading, error, message, running, kind, setKind, load, act, imageFailed } = useOffer({
    placementId,
    reportError,
    contacted,
  });

  return (
    <Dialog className="modal offer-dialog" labelledBy={titleId} close={close}>
      {offer && <span className="eyebrow">{offer.partnership ? "PARTNERSHIP OFFER" : "SPONSORED OFFER"}</span>}
      <Heading level={2} id={titleId}>
        {offer?.headline ?? "Your offer"}
      </Heading>
      {loading && <Text role="status">Checking this offer…</Text>}
      {error !== "" && (
        <Notice
          tone="error"
          action={
            <Button variant="plain" disabled={loading} onClick={() => void load()}>
              Retry offer
            </Button>
          }
        >
          {error}
        </Notice>
      )}
      {message !== "" && <Text role="status">{message}</Text>}
      {offer && (
        <>
          {offer.image_url !== null && (
            <img className="offer-image" src={offer.image_url} alt="" referrerPolicy="no-referrer" onError={imageFailed} />
          )}
          <Text className="offer-description">{description(offer)}</Text>
          {offer.perk && <PerkSection perk={offer.perk} />}
          {offer.partnership && (
            <Text>{`Orvane partnership${offer.website ? ` · ${offer.website}` : ""}. This display does not add earnings.`}</Text>
          )}
          <Button disabled={running} onClick={() => void act(offer.saved ? "unsave" : "save")}>
            {offer.saved ? "Remove saved offer" : "Save offer"}
          </Button>
          {!offer.partnership && (
            <>
              <Field
                label="Contact the advertiser"
                help="Your request and the advertiser’s reply stay in your Offers inbox. Your email and phone number are not shared."
              >
                <Select value={kind} disabled={running} onChange={(event) => setKind(event.currentTarget.value as RequestKind)}>
                  {REQUEST_KINDS.map(([value, phrase]) => (
                    <option key={value} value={value}>
                      {phrase}
                    </option>
                  ))}
                </Select>
              </Field>
              <Button variant="primary" disabled={running} onClick={() => void act("contact")}>
                {running ? "Please wait…" : "Send request"}
              </Button>
            </>
          )}
        </>
      )}
      <div className="modal-actions">
        <Button variant="plain" disabled={offer === null || running} onClick={() => offer && report(offer.headline)}>
          Report ad
        </Button>
        <Button variant="plain" onClick={close}>
          Close offer
        </Button>
      </div>
    </Dialog>
  );
}
