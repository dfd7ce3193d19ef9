// "Display history": every display with its result, earning and release, opening the offer or
// reporting the ad from each row.
import { useState } from "react";
import type { Workspace } from "../../workspace/workspace";
import { Button, DataTable, Heading, Notice, Panel, Text } from "../../design";
import { useCursorPager } from "../../hooks/useCursorPager";
import { money } from "../../money/amount";
import { historyDate } from "../../money/history-dates";
import { OfferDialog } from "../offers/OfferDialog";
import { ReportAdDialog } from "../offers/ReportAdDialog";
import { displayStateLabel, unpaidKindLabel } from "./earnings-labels";
import { readDisplay, type Display } from "./history-records";

function Release({ display }: { display: Display }) {
  if (display.released_at) {
    return (
      <>
        <span>Released</span>
        <small>{historyDate(display.released_at)}</small>
      </>
    );
  }
  if (display.available_after) {
    return (
      <>
        <span>Pending</span>
        <small>{`Eligible ${historyDate(display.available_after)}`}</small>
      </>
    );
  }
  return <>—</>;
}

export function DisplayHistory({ workspace }: { workspace: Workspace }) {
  const { me, reload, reportError } = workspace;
  const pager = useCursorPager({ action: "history_page", read: readDisplay, owner: me?.user_id ?? null, refreshKey: reload, reportError });
  const [offer, setOffer] = useState<string | null>(null);
  const [report, setReport] = useState<{ id: string; headline: string } | null>(null);
  const [status, setStatus] = useState("");

  return (
    <Panel aria-label="Display history" className="display-history">
      <Heading level={2}>Display history</Heading>
      <Text>
        Your history includes paid and unpaid displays. Only recorded earnings contribute to your balance. Pending earnings
        become eligible for release after the date shown.
      </Text>
      {pager.error !== "" && (
        <Notice tone="error" action={<Button variant="plain" onClick={pager.retry}>Retry display history</Button>}>
          {pager.error}
        </Notice>
      )}
      {pager.loading && <Text role="status">Loading displays…</Text>}
      {!pager.loading && pager.error === "" && pager.items.length === 0 && (
        <Text>Your completed and interrupted displays will appear here.</Text>
      )}
      {pager.items.length > 0 && (
        <DataTable columns={["Ad", "Result", "Earning", "Release"]}>
          {pager.items.map((display, index) => {
            const { id, headline, delivery_kind: kind } = display;
            const unpaid = kind === "paid" ? undefined : (unpaidKindLabel(kind) ?? kind);
            return (
              <tr key={id ?? `row-${index}`}>
                <td>
                  <span>{headline}</span>
                  <small>{historyDate(display.created_at)}</small>
                  {id !== undefined && (
                    <>
                      <Button size="sm" variant="plain" aria-label={`View offer: ${headline}`} onClick={() => setOffer(id)}>
                        View offer
                      </Button>
                      <Button size="sm" variant="plain" aria-label={`Report ad: ${headline}`} onClick={() => setReport({ id, headline })}>
                        Report ad
                      </Button>
                    </>
                  )}
                </td>
                <td>{displayStateLabel(display.state)}</td>
                <td>
                  <span>{display.state === "completed" ? money(display.earning_micros ?? 0, 4) : "—"}</span>
                  {unpaid !== undefined && <small>{`${unpaid} · no earnings`}</small>}
                </td>
                <td>
                  <Release display={display} />
                </td>
              </tr>
            );
          })}
        </DataTable>
      )}
      {pager.cursor !== null && pager.error === "" && (
        <Button disabled={pager.loading} onClick={pager.more}>
          Load older displays
        </Button>
      )}
      {status !== "" && <Text role="status">{status}</Text>}
      {offer !== null && (
        <OfferDialog
          placementId={offer}
          demo={false}
          close={() => setOffer(null)}
          reportError={reportError}
          contacted={() => {
            setOffer(null);
            setStatus("Request sent. Read replies in your Offers inbox.");
          }}
        />
      )}
      {report !== null && (
        <ReportAdDialog
          placementId={report.id}
          headline={report.headline}
          reportError={reportError}
          close={() => setReport(null)}
          done={() => {
            setReport(null);
            setStatus("Report received. This campaign is hidden for your account. Read responses in Support.");
          }}
        />
      )}
    </Panel>
  );
}
