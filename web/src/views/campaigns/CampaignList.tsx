// "Your campaigns": the active list from the workspace, or the archived pages, with the row
// actions and the archive and edit dialogs.
import { useState } from "react";
import type { Workspace } from "../../workspace/workspace";
import type { CampaignRecord } from "../../client/campaigns";
import { Button, DataTable, Notice, Panel, PanelTitle, Text } from "../../design";
import { ArchiveDialog } from "./ArchiveDialog";
import { CampaignRow } from "./CampaignRow";
import { EditCampaignDialog } from "./EditCampaignDialog";
import { useCampaignList } from "./useCampaignList";

const COLUMNS = ["Campaign", "Status", "Displays", "Spent / funded", "Actions"] as const;

export function CampaignList({ workspace, features }: { workspace: Workspace; features: boolean }) {
  const { busy, campaigns } = workspace;
  const list = useCampaignList(workspace);
  const { view, archived } = list;
  const [archiving, setArchiving] = useState<CampaignRecord | null>(null);
  const [editing, setEditing] = useState<CampaignRecord | null>(null);
  const rows = view === "archived" ? archived.items : campaigns;

  const archive = async () => {
    if (archiving === null) return;
    if (await list.actions.archive(archiving, true)) setArchiving(null);
  };

  return (
    <Panel aria-label="Your campaigns" className="campaign-list">
      <PanelTitle title="Your campaigns" />
      <div className="campaign-list-toolbar" role="group" aria-label="Campaign views">
        <Button aria-pressed={view === "active"} variant={view === "active" ? "primary" : "secondary"} onClick={() => list.show("active")}>
          Active campaigns
        </Button>
        <Button
          aria-pressed={view === "archived"}
          variant={view === "archived" ? "primary" : "secondary"}
          onClick={() => list.show("archived")}
        >
          Archived campaigns
        </Button>
        <Button variant="plain" disabled={busy || archived.loading} onClick={list.refresh}>
          Refresh campaigns
        </Button>
      </div>
      {list.error !== "" && archiving === null && <Notice tone="error">{list.error}</Notice>}
      {list.status !== "" && <Text role="status">{list.status}</Text>}
      {view === "archived" && archived.error !== "" && <Notice tone="error">{archived.error}</Notice>}
      {view === "archived" && archived.loading && <Text role="status">Loading campaigns…</Text>}
      {rows.length === 0 && !(view === "archived" && archived.loading) && (
        <Text>{view === "archived" ? "No archived campaigns." : "Create your first campaign above, then add budget to start it."}</Text>
      )}
      {rows.length > 0 && (
        <DataTable columns={COLUMNS}>
          {rows.map((campaign) => (
            <CampaignRow
              key={String(campaign.id)}
              workspace={workspace}
              campaign={campaign}
              list={list}
              features={features}
              edit={setEditing}
              askArchive={setArchiving}
            />
          ))}
        </DataTable>
      )}
      {view === "archived" && archived.error !== "" && (
        <Button onClick={archived.retry}>Retry archived campaigns</Button>
      )}
      {view === "archived" && archived.cursor !== null && archived.error === "" && (
        <Button disabled={archived.loading} onClick={archived.more}>
          Load older campaigns
        </Button>
      )}
      <Text className="field-help">
        Archiving frees space in your campaign list. Budget and display history remain attached to the campaign.
      </Text>
      {archiving && (
        <ArchiveDialog campaign={archiving} error={list.error} busy={busy} archive={() => void archive()} close={() => setArchiving(null)} />
      )}
      {editing && (
        <EditCampaignDialog workspace={workspace} campaign={editing} features={features} close={() => setEditing(null)} />
      )}
    </Panel>
  );
}
