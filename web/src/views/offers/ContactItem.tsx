// One conversation of the contact inbox: the request, the reply, and what the account may do.
import { useState } from "react";
import { REPLY_KINDS, REQUEST_KINDS, type Contact, type ReplyKind } from "../../client/offers";
import { Button, Field, localDate, Select, Text } from "../../design";

export interface ContactActions {
  busy: boolean;
  reply(id: string, kind: ReplyKind): void;
  close(id: string): void;
  block(id: string): void;
}

function phrase(kinds: ReadonlyArray<readonly [string, string]>, kind: string): string | undefined {
  return kinds.find(([value]) => value === kind)?.[1];
}

function stateLine(contact: Contact): string | null {
  if (contact.state === "open") return contact.available ? null : "This conversation is currently unavailable.";
  return contact.state === "blocked" ? "Contact blocked." : "Conversation closed.";
}

export function ContactItem({ contact, actions }: { contact: Contact; actions: ContactActions }) {
  const [kind, setKind] = useState<ReplyKind>("received");
  const advertiser = contact.role === "advertiser";
  const open = contact.state === "open";
  const date = localDate(contact.created_at) ?? "Date unavailable";
  const reply =
    contact.reply_kind === null ? "Awaiting a reply." : (phrase(REPLY_KINDS, contact.reply_kind) ?? "Reply unavailable.");
  const state = stateLine(contact);

  return (
    <li className="contact-item">
      <strong>{contact.headline}</strong>
      <Text>{`${advertiser ? "Interest in your campaign" : "Your request"} · ${date}`}</Text>
      <Text>{phrase(REQUEST_KINDS, contact.request_kind) ?? "Contact request"}</Text>
      <Text>{reply}</Text>
      {state !== null && <Text>{state}</Text>}
      {advertiser && open && contact.available && (
        <div className="offer-list-item">
          <Field label={`Reply about ${contact.headline}`}>
            <Select value={kind} disabled={actions.busy} onChange={(event) => setKind(event.currentTarget.value as ReplyKind)}>
              {REPLY_KINDS.map(([value, text]) => (
                <option key={value} value={value}>
                  {text}
                </option>
              ))}
            </Select>
          </Field>
          <Button disabled={actions.busy} onClick={() => actions.reply(contact.id, kind)}>
            Send reply
          </Button>
        </div>
      )}
      {!advertiser && contact.state !== "blocked" && (
        <div className="contact-actions">
          {open && (
            <Button variant="plain" disabled={actions.busy} onClick={() => actions.close(contact.id)}>
              Close conversation
            </Button>
          )}
          <Button variant="plain" disabled={actions.busy} onClick={() => actions.block(contact.id)}>
            Block contact
          </Button>
        </div>
      )}
    </li>
  );
}
