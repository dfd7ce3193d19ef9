// "Each day adds up.": the period, the daily bar chart and the daily records.
import type { Report, ReportView } from "../../client/reports";
import { DataTable, Panel, PanelTitle, Text } from "../../design";
import { dailyChart } from "./chart";
import { countText, moneyText } from "./formats";

const EMPTY_TEXT: Record<ReportView, string> = {
  advertiser: "Approved, funded campaigns appear here as delivery completes.",
  recipient: "Enable ads in the desktop app. Accepted displays will appear here with your earnings.",
};

function DailyChart({ report }: { report: Report }) {
  // A period that cannot be drawn leaves the chart out; the records below still show.
  const chart = dailyChart(report.from, report.to, report.daily);
  if (chart === null) return null;
  const total = countText(report.summary.completed);
  return (
    <figure className="report-chart">
      <div className="report-bars" role="img" aria-label={`Daily eligible displays, ${total} total. Exact values follow in the daily records.`}>
        {chart.bars.map((bar) => (
          <span
            key={bar.day}
            className={bar.empty ? "report-bar report-bar--empty" : "report-bar"}
            data-empty={bar.empty || undefined}
            style={{ height: `${bar.height}%` }}
            title={`${bar.day}: ${countText(bar.completed)} displays`}
          />
        ))}
      </div>
      <figcaption className="report-chart-axis">
        <span>{chart.bars[0].day}</span>
        <span>{`Peak: ${countText(chart.peak)} displays / day`}</span>
        <span>{chart.bars.at(-1)!.day}</span>
      </figcaption>
    </figure>
  );
}

export function Timeline({ report, view }: { report: Report; view: ReportView }) {
  const amountOf = (record: { spend_micros: number; earnings_micros: number }) =>
    moneyText(view === "advertiser" ? record.spend_micros : record.earnings_micros);
  return (
    <Panel aria-label="Each day adds up.">
      <PanelTitle title="Each day adds up." />
      <Text>{`${report.from} – ${report.to} · UTC`}</Text>
      {report.summary.completed === 0 ? (
        <div className="report-empty">
          <Text>
            <strong>Room for your first display.</strong>
          </Text>
          <Text>{EMPTY_TEXT[view]}</Text>
        </div>
      ) : (
        <DailyChart report={report} />
      )}
      <details>
        <summary>Daily records</summary>
        <DataTable columns={["Day (UTC)", "Displays", "Click requests", view === "advertiser" ? "Budget used" : "Earned"]}>
          {report.daily.map((day, index) => (
            <tr key={`${day.day}-${index}`}>
              <td>{day.day}</td>
              <td>{countText(day.completed)}</td>
              <td>{countText(day.clicked)}</td>
              <td>{amountOf(day)}</td>
            </tr>
          ))}
        </DataTable>
      </details>
      <Text>
        A click request records an attempt to open an in-app offer. It does not confirm a contact request or purchase. Pending and
        available balances are shown in Earnings.
      </Text>
    </Panel>
  );
}
