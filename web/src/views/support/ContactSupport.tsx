// "Contact support": a private request with its category, subject and message. The request key
// changes with every edit and after each sent request, so that a retry of the same request is
// recognised and a changed one is not.
import { useState } from "react";
import type { Workspace } from "../../workspace/workspace";
import { createSupportRequest, REQUEST_CATEGORIES, type RequestCategory } from "../../client/support";
import { Button, Field, Input, Panel, PanelTitle, Select, Text } from "../../design";

export const MAX_SUBJECT = 120;
export const MAX_MESSAGE = 4_000;

interface ContactSupportProps {
  workspace: Workspace;
  shown: () => boolean;
  setStatus(text: string): void;
  sent(): void;
}

export function ContactSupport({ workspace, shown, setStatus, sent }: ContactSupportProps) {
  const { busy, work } = workspace;
  const [category, setCategory] = useState<RequestCategory>("general");
  const [subject, setSubject] = useState("");
  const [message, setMessage] = useState("");
  const [key, setKey] = useState(() => crypto.randomUUID());

  const edit = <T,>(set: (value: T) => void) => (value: T) => {
    set(value);
    setKey(crypto.randomUUID());
    setStatus("");
  };

  const send = () =>
    void work(async () => {
      const id = await createSupportRequest({ idempotency_key: key, category, subject, message });
      if (!shown()) return;
      setStatus(`Request received: ${id.slice(0, 8)}. Responses appear in your inbox below.`);
      setSubject("");
      setMessage("");
      setKey(crypto.randomUUID());
      sent();
    });

  return (
    <Panel aria-label="Contact support">
      <PanelTitle title="Contact support" />
      <Text>
        Responses appear below in your account. Do not include passwords, card numbers, bank details, or identity documents.
      </Text>
      <Field label="Request category">
        <Select value={category} onChange={(event) => edit(setCategory)(event.target.value as RequestCategory)}>
          {REQUEST_CATEGORIES.map(([value, label]) => (
            <option key={value} value={value}>
              {label}
            </option>
          ))}
        </Select>
      </Field>
      <Field label="Subject">
        <Input required maxLength={MAX_SUBJECT} value={subject} onChange={(event) => edit(setSubject)(event.target.value)} />
      </Field>
      <Field label="Message">
        <textarea
          className="input support-message"
          required
          maxLength={MAX_MESSAGE}
          rows={6}
          value={message}
          onChange={(event) => edit(setMessage)(event.target.value)}
        />
      </Field>
      <Button variant="primary" disabled={busy || subject.trim() === "" || message.trim() === ""} onClick={send}>
        Send request
      </Button>
    </Panel>
  );
}
