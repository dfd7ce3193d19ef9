// The three breakdown panels side by side, and the devices over all time.
import type { Amounts, Report, ReportView } from "../../client/reports";
import { DataTable, Heading, Panel, PanelTitle, Text } from "../../design";
import { countText, moneyText } from "./formats";

interface Row extends Amounts {
  key: string;
  name: string;
}

function Breakdown({ title, first, rows, view }: { title: string; first: string; rows: Row[]; view: ReportView }) {
  return (
    <Panel aria-label={title}>
      <PanelTitle title={title} />
      {rows.length === 0 ? (
        <Text>No eligible displays in this period.</Text>
      ) : (
        <DataTable columns={[first, "Displays", view === "advertiser" ? "Budget used" : "Earned"]}>
          {rows.map((row) => (
            <tr key={row.key}>
              <td>{row.name}</td>
              <td>{countText(row.completed)}</td>
              <td>{moneyText(view === "advertiser" ? row.spend_micros : row.earnings_micros)}</td>
            </tr>
          ))}
        </DataTable>
      )}
    </Panel>
  );
}

export function Breakdowns({ report, view }: { report: Report; view: ReportView }) {
  const categories = report.categories.map((row, index) => ({ ...row, key: `${row.id}-${index}`, name: row.label || "Uncategorized" }));
  const modes = report.modes.map((row, index) => ({
    ...row,
    key: `${row.mode}-${index}`,
    name: row.mode === "menu" ? "Menu bar" : "Notification card",
  }));
  const owners = (view === "advertiser" ? report.campaigns : report.devices).map((row, index) => ({
    ...row,
    key: `${row.id}-${index}`,
    name: row.label || "Unnamed",
  }));
  return (
    <>
      <div className="report-breakdowns">
        <Breakdown title="Categories" first="Name" rows={categories} view={view} />
        <Breakdown title="Placements" first="Format" rows={modes} view={view} />
        <Breakdown title={view === "advertiser" ? "Campaigns" : "Devices"} first="Name" rows={owners} view={view} />
      </div>
      {view === "recipient" && report.devices_lifetime.length > 0 && (
        <Panel aria-label="Your devices, all time.">
          <Heading level={3}>Your devices, all time.</Heading>
          <ul className="report-lifetime">
            {report.devices_lifetime.map((device, index) => (
              <li key={`${device.id}-${index}`}>
                <span>{device.label || "Unnamed"}</span>
                <span>{`${countText(device.completed)} displays`}</span>
              </li>
            ))}
          </ul>
        </Panel>
      )}
    </>
  );
}
