// The confirmation through which every payment page opens in the person's browser.
import { useId, useState } from "react";
import type { Workspace } from "../workspace/workspace";
import { Button, Dialog, Heading, Text } from "../design";
import { linkPage, type LinkPage } from "./link-page";
import { openPaymentLink } from "./open-payment-link";

const WORDS: Record<LinkPage, { title: string; text: string }> = {
  "stripe-checkout": {
    title: "Continue to Stripe checkout?",
    text: "Complete payment in Stripe, then return here to see your campaign budget.",
  },
  "stripe-connect": {
    title: "Set up your payout account?",
    text: "Stripe will collect your identity and bank details. Return here when you finish.",
  },
  whop: {
    title: "Continue to Whop?",
    text: "Complete payment or payout setup securely in Whop, then return here and refresh your account.",
  },
  website: {
    title: "Continue in your browser?",
    text: "This opens the website in your normal browser. Your browser’s cookies and permissions apply.",
  },
  unusable: { title: "This link is unavailable", text: "Close this message and try again." },
};

export function ExternalLinkDialog({ workspace }: { workspace: Workspace }) {
  if (workspace.external === null) return null;
  return <LinkConfirmation key={workspace.external} workspace={workspace} address={workspace.external} />;
}

function LinkConfirmation({ workspace, address }: { workspace: Workspace; address: string }) {
  const { busy, work, setExternal, operationTrigger, budgetTrigger } = workspace;
  const titleId = useId();
  // The control that started the operation, or the budget button when that control is gone
  // with the dialog it was in.
  const [returnFocus] = useState(() => {
    const started = operationTrigger.current;
    return started?.isConnected ? started : budgetTrigger.current;
  });
  const { page, host } = linkPage(address);
  const words = WORDS[page];
  const close = () => setExternal(null);
  const open = () =>
    work(async () => {
      await openPaymentLink(address);
      close();
    });
  return (
    <Dialog className="modal external-link-dialog" labelledBy={titleId} close={close} returnFocus={returnFocus}>
      <span className="eyebrow">OPEN YOUR BROWSER</span>
      <Heading level={2} id={titleId}>
        {words.title}
      </Heading>
      <Text>{words.text}</Text>
      {host !== "" && <Text className="external-link-host">{host}</Text>}
      <div className="modal-actions">
        <Button autoFocus onClick={close}>
          Stay here
        </Button>
        {page !== "unusable" && (
          <Button variant="primary" disabled={busy} onClick={() => void open()}>
            Open in my browser ↗
          </Button>
        )}
      </div>
    </Dialog>
  );
}
