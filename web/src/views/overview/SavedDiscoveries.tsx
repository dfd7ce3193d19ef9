// The saved offers, those in the chosen categories first; each opens in the offer dialog.
import type { Workspace } from "../../workspace/workspace";
import { Badge, Button, Panel, PanelTitle, Text } from "../../design";
import { useDiscoveries } from "./useDiscoveries";

export function SavedDiscoveries({ workspace }: { workspace: Workspace }) {
  const items = useDiscoveries(workspace);
  if (items === null) return null;
  const chosen = (workspace.growth.profile?.interest_category_ids.length ?? 0) > 0;
  const title = chosen ? "Saved for your interests" : "Your saved discoveries";
  return (
    <Panel className="saved-discoveries" aria-label={title}>
        <PanelTitle
          title={title}
          icon="discover"
          action={
            <Button variant="text" onClick={() => workspace.setTab("Offers")}>
              All saved offers
            </Button>
          }
        />
      <Text>
        {chosen
          ? "Saved offers in your chosen categories appear first. All your other saved offers remain available."
          : "Keep useful offers close by. Save an offer from a placement to find it here."}
      </Text>
      {items.length === 0 ? (
        <Text>No saved offers yet. Open an ad in the desktop app and choose Save offer to keep it here.</Text>
      ) : (
        <ul className="discovery-list">
          {items.map((item) => (
            <li key={item.placement_id}>
              <Button
                variant="plain"
                className="discovery"
                onClick={() => workspace.setOfferRequest({ placement: item.placement_id, demo: false })}
              >
                <strong>{item.headline}</strong>
                <span>{item.category_label}</span>
                {item.matches_interest && <Badge tone="accent">Matches your interests</Badge>}
              </Button>
            </li>
          ))}
        </ul>
      )}
    </Panel>
  );
}
