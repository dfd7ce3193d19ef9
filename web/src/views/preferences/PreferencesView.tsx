// The Preferences tab: setup and community, this Mac's delivery settings, and, signed in, the
// devices, the sign-in sessions and sign-out.
import type { Workspace } from "../../workspace/workspace";
import { CommunityPanel } from "../../community/CommunityPanel";
import { Badge, Button, Panel, Setting } from "../../design";
import { SecuritySection } from "../../security/section/SecuritySection";
import { SetupSection } from "../overview/SetupSection";
import { DeliverySettings } from "./DeliverySettings";
import { DevicesSection } from "./DevicesSection";
import { EndpointSetting } from "./EndpointSetting";
import { SessionsSection } from "./SessionsSection";
import "./preferences.css";

export function PreferencesView({ workspace }: { workspace: Workspace }) {
  const { info, me, busy, work, signOut, setPolicyReviewOpen } = workspace;
  if (info === null) return null;

  return (
    <>
      <SetupSection workspace={workspace} />
      <CommunityPanel workspace={workspace} />
      <Panel className="preferences-settings" aria-label="Delivery preferences">
        {info.developer_build && <EndpointSetting workspace={workspace} info={info} />}
        <DeliverySettings workspace={workspace} preferences={info.preferences} />
        <Setting
          title="Terms and Privacy"
          description="Read the current Terms and Privacy Policy inside the app. New commercial actions ask for your agreement once per published version."
        >
          <Button onClick={() => setPolicyReviewOpen(true)}>Review</Button>
        </Setting>
        <Setting title="Resume after unlocking" description="Ads resume when your computer is awake and unlocked, if you left them enabled.">
          <Badge>Automatic</Badge>
        </Setting>
        <Setting
          title="Opening ads"
          description="A click opens a reviewed offer inside Orvane. View the offer and contact the advertiser here."
        >
          <Badge>Offers stay in the app</Badge>
        </Setting>
      </Panel>
      {me !== null && (
        <>
          <DevicesSection key={me.user_id} workspace={workspace} />
          <SecuritySection key={`security-${me.user_id}`} setNotice={workspace.setNotice} reportError={workspace.reportError} />
          <SessionsSection key={`sessions-${me.user_id}`} workspace={workspace} />
          <Button disabled={busy} onClick={() => void work(signOut)}>
            Sign out
          </Button>
        </>
      )}
    </>
  );
}
