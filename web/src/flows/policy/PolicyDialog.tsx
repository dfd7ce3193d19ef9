// "Terms and Privacy": opened by an action answered "policy_required" (blocked) or for review.
import { useId, useState } from "react";
import type { Workspace } from "../../workspace/workspace";
import type { PolicyDocument } from "../../client/policy";
import { Button, Checkbox, Dialog, Heading, Text } from "../../design";
import { AGREEMENT_RECORDED, usePolicyReview } from "./usePolicyReview";

interface PolicyDialogProps {
  workspace: Workspace;
  blocked: boolean;
  close: () => void;
}

function longDate(time: string): string | null {
  const date = new Date(time);
  return Number.isNaN(date.getTime()) ? null : new Intl.DateTimeFormat(undefined, { dateStyle: "long" }).format(date);
}

function PolicyText({ document }: { document: PolicyDocument }) {
  return (
    <section className="policy-document">
      <Heading level={3}>{document.title}</Heading>
      <Text className="policy-body">{document.body}</Text>
    </section>
  );
}

export function PolicyDialog({ workspace, blocked, close }: PolicyDialogProps) {
  const titleId = useId();
  // Where focus goes back to: the control whose operation was refused, when the page lost focus
  // while that control was disabled (some web views drop it), else what has focus now.
  const [opener] = useState(() =>
    blocked && document.activeElement === document.body ? workspace.operationTrigger.current : null,
  );
  const review = usePolicyReview({
    userId: workspace.me?.user_id ?? "",
    reportError: workspace.reportError,
    recorded: () => {
      // The refusal that opened the review is answered now, in the banner as in a form's alert.
      workspace.setError("");
      workspace.agreementRecorded();
      workspace.setNotice(AGREEMENT_RECORDED);
      close();
    },
  });
  const { record, loading, error, agreed, accepting, pending, versionNotice } = review;
  const retry = () => void review.load();

  const body = () => {
    if (record === null && error !== "") {
      return (
        <>
          <Text role="alert">{error}</Text>
          <div className="modal-actions">
            <Button disabled={loading} onClick={close}>
              Not now
            </Button>
            <Button variant="primary" disabled={loading} onClick={retry}>
              Retry
            </Button>
          </div>
        </>
      );
    }
    if (record === null) return <Text role="status">Loading the current Terms…</Text>;
    if (!record.enforced) {
      return (
        <>
          <Text>No review is required right now.</Text>
          <div className="modal-actions">
            <Button variant="primary" onClick={close}>
              Done
            </Button>
          </div>
        </>
      );
    }
    const agreedOn = record.accepted ? longDate(record.accepted_at) : null;
    return (
      <>
        {blocked && !record.accepted && (
          <Text role="status">Before this action continues, please read and agree to the current Terms and Privacy Policy.</Text>
        )}
        {!blocked && agreedOn !== null && <Text>{`You agreed to the current Terms and Privacy Policy on ${agreedOn}.`}</Text>}
        <div className="policy-documents">
          <PolicyText document={record.current.terms} />
          <PolicyText document={record.current.privacy} />
        </div>
        {record.accepted && !pending ? (
          <div className="modal-actions">
            <Button variant="primary" onClick={close}>
              Done
            </Button>
          </div>
        ) : pending ? (
          <>
            <Text role="alert">{error}</Text>
            <div className="modal-actions">
              <Button onClick={close}>Not now</Button>
              <Button variant="primary" disabled={loading} onClick={retry}>
                Retry the check
              </Button>
            </div>
          </>
        ) : (
          <>
            <Checkbox checked={agreed} onChange={(event) => review.check(event.currentTarget.checked)}>
              I have read and agree to the Terms and Privacy Policy
            </Checkbox>
            {versionNotice && (
              <Text role="status">The Terms were updated while you were reading. Read the new version, then agree again.</Text>
            )}
            {error !== "" && <Text role="alert">{error}</Text>}
            <div className="modal-actions">
              <Button disabled={accepting} onClick={close}>
                Not now
              </Button>
              <Button variant="primary" disabled={!agreed || accepting} onClick={() => void review.agree()}>
                Agree
              </Button>
            </div>
          </>
        )}
      </>
    );
  };

  return (
    <Dialog
      className="modal policy-dialog"
      labelledBy={titleId}
      close={close}
      returnFocus={opener}
    >
      <Heading level={2} id={titleId}>
        Terms and Privacy
      </Heading>
      {body()}
    </Dialog>
  );
}
