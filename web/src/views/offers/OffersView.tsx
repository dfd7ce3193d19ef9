// The Offers tab: saved offers and the contact inbox, each on its own offset pager.
import type { ReactNode } from "react";
import type { Workspace } from "../../workspace/workspace";
import * as offers from "../../client/offers";
import { Button, Heading, Notice, Panel, Text } from "../../design";
import { ContactItem, type ContactActions } from "./ContactItem";
import "./offers.css";
import { useListActions } from "./useListActions";
import { useOffsetPager } from "./useOffsetPager";

interface ListSectionProps<T> {
  title: string;
  help?: string;
  pager: ReturnType<typeof useOffsetPager<T>>;
  empty: string;
  loadingText: string;
  moreText: string;
  retryText: string;
  children: (item: T) => ReactNode;
}

function ListSection<T>({ title, help, pager, empty, loadingText, moreText, retryText, children }: ListSectionProps<T>) {
  return (
    <Panel aria-label={title} role="region">
      <Heading level={2}>{title}</Heading>
      {help && <Text>{help}</Text>}
      {pager.error !== "" && (
        <Notice
          tone="error"
          action={
            <Button variant="plain" disabled={pager.loading} onClick={pager.retry}>
              {retryText}
            </Button>
          }
        >
          {pager.error}
        </Notice>
      )}
      {pager.items.length > 0 && <ul className="offer-list">{pager.items.map(children)}</ul>}
      {pager.items.length === 0 && !pager.loading && pager.error === "" && <Text>{empty}</Text>}
      {pager.loading && <Text role="status">{loadingText}</Text>}
      {pager.nextOffset !== null && !pager.loading && <Button onClick={pager.more}>{moreText}</Button>}
    </Panel>
  );
}

export function OffersView({ workspace }: { workspace: Workspace }) {
  const { me, info, reload, reportError, setOfferRequest } = workspace;
  const actions = useListActions(reportError);
  const owner = me?.user_id ?? null;
  const refreshKey = `${reload}:${actions.refresh}`;
  const saved = useOffsetPager({ load: offers.loadSavedOffers, owner, refreshKey, reportError });
  const contacts = useOffsetPager({ load: offers.loadContacts, owner, refreshKey, reportError });

  if (me === null) {
    return (
      <Panel>
        <Text>Sign in to save offers and contact advertisers.</Text>
      </Panel>
    );
  }

  const contactActions: ContactActions = {
    busy: actions.busy,
    reply: (id, kind) => void actions.run(() => offers.replyToContact(id, kind)),
    close: (id) => void actions.run(() => offers.closeContact(id)),
    block: (id) => void actions.run(() => offers.blockContact(id)),
  };
  const osSupport = info?.os_support;

  return (
    <div className="offers-view">
      {actions.error !== "" && (
        <Notice tone="error" onDismiss={() => actions.setError("")}>
          {actions.error}
        </Notice>
      )}
      {osSupport && !osSupport.supported && (
        <Panel>
          <Heading level={2}>Offers are paused on this macOS version</Heading>
          <Text>{osSupport.message}</Text>
          <Text>
            orvane was released with a reviewed minimum macOS version. Keeping macOS up to date remains important for every app.
          </Text>
        </Panel>
      )}
      <ListSection
        title="Saved offers"
        pager={saved}
        empty="Save an offer after opening an ad. You can also reopen ads from your display history."
        loadingText="Loading offers…"
        moreText="Load more offers"
        retryText="Retry saved offers"
      >
        {(item) => (
          <li key={item.campaign_id} className="offer-list-item">
            <span>{item.headline}</span>
            <Button onClick={() => setOfferRequest({ placement: item.placement_id, demo: false })}>View offer</Button>
            <Button
              variant="plain"
              disabled={actions.busy}
              onClick={() => void actions.run(() => offers.removeSavedOffer(item.campaign_id))}
            >
              Remove
            </Button>
          </li>
        )}
      </ListSection>
      <ListSection
        title="Contact inbox"
        help="Requests and replies stay here. Links, attachments and personal contact details are not included."
        pager={contacts}
        empty="Your requests and interest in your campaigns will appear here."
        loadingText="Loading requests…"
        moreText="Load more requests"
        retryText="Retry contact inbox"
      >
        {(contact) => <ContactItem key={contact.id} contact={contact} actions={contactActions} />}
      </ListSection>
    </div>
  );
}
