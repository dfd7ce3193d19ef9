// "Report ad": over an offer, or from the display history.
import { useId } from "react";
import { Button, Dialog, Field, Heading, Select, Text } from "../../design";
import { MAX_REPORT_DETAILS, REPORT_REASONS, useAdReport } from "./useAdReport";

interface ReportAdDialogProps {
  placementId: string;
  headline: string;
  reportError: (failure: unknown) => void;
  done: () => void;
  close: () => void;
}

export function ReportAdDialog({ placementId, headline, reportError, done, close }: ReportAdDialogProps) {
  const titleId = useId();
  const report = useAdReport({ placementId, reportError, done });
  const closeUnlessSending = () => {
    if (!report.sending) close();
  };
  return (
    <Dialog className="modal report-dialog" labelledBy={titleId} close={closeUnlessSending}>
      <Heading level={2} id={titleId}>
        Report ad
      </Heading>
      <Text className="report-headline">{headline}</Text>
      <Text>This campaign will stop appearing for your account. Support will review the report.</Text>
      {report.error !== "" && <Text role="alert">{report.error}</Text>}
      <Field label="Report reason">
        <Select value={report.reason} disabled={report.sending} onChange={(event) => report.setReason(event.currentTarget.value)}>
          {REPORT_REASONS.map((reason) => (
            <option key={reason} value={reason}>
              {reason}
            </option>
          ))}
        </Select>
      </Field>
      <Field label="Report details (optional)">
        <textarea
          className="input"
          maxLength={MAX_REPORT_DETAILS}
          value={report.details}
          disabled={report.sending}
          onChange={(event) => report.setDetails(event.currentTarget.value)}
        />
      </Field>
      <div className="modal-actions">
        <Button disabled={report.sending} onClick={close}>
          Cancel
        </Button>
        <Button variant="primary" disabled={report.sending} onClick={() => void report.submit()}>
          Submit report
        </Button>
      </div>
    </Dialog>
  );
}
