// The Overview tab: the quick setup when due, the balance and delivery cards, the start and pause
// control, the display preview, the desktop status line, the quick links and the saved offers.
import type { Workspace } from "../../workspace/workspace";
import { desktop } from "../../bridge/bridge";
import { ActionRow, Badge, Button, CreativeShowcase, Heading, Icon, Panel, SectionLabel, Stat, Text } from "../../design";
import { money } from "../../money/amount";
import { deliveryAvailable, microsField } from "./account-fields";
import { QuickSetup } from "./QuickSetup";
import { SavedDiscoveries } from "./SavedDiscoveries";
import "./overview.css";

function quickSetupDue({ me, growth }: Workspace): boolean {
  const profile = growth.profile;
  return me !== null && !me.restricted && profile !== null && !profile.onboarding_dismissed && profile.onboarding_completed_version < 1;
}

export function OverviewView({ workspace }: { workspace: Workspace }) {
  const { me, info, busy, enabled, status, work, change, setTab, growth } = workspace;
  const balance = (field: string, decimals?: number) => {
    const value = me ? microsField(me, field) : null;
    return value === null ? "—" : money(value, decimals);
  };
  const delivery = !enabled ? "Paused" : deliveryAvailable(me) ? "Enabled" : "Waiting for service";

  return (
    <div className="overview">
      {quickSetupDue(workspace) && <QuickSetup key={`${me?.user_id}:${growth.epoch}`} workspace={workspace} />}

      <div className="stat-grid">
        <Stat label="Available to withdraw" value={balance("available_micros")} note="Released and ready" icon="wallet" />
        <Stat label="Pending earnings" value={balance("pending_micros", 4)} note="In the holding period" icon="clock" />
        <Stat
          label="Your display style"
          value={info?.preferences.mode === "card" ? "Card" : "Menu bar"}
          note="Made for your desktop"
          icon="monitor"
        />
        <Stat label="Ad delivery" value={delivery} note="Enabled ads can include unpaid displays" icon="delivery" />
      </div>

      <Panel className="overview-hero" aria-label="On your terms">
        <SectionLabel>
          <Icon name="sparkles" size="caption" /> ON YOUR TERMS
        </SectionLabel>
        <Heading level={2}>
          Good things can
          <br />
          come in small spaces.
        </Heading>
        <Text>
          Choose unobtrusive menu-bar ads or a notification-style card. View offers and contact advertisers inside Orvane.
        </Text>
        <Button
          variant="primary"
          disabled={me === null || busy || !desktop}
          onClick={() => work(() => change({ enabled: !enabled }))}
        >
          {enabled ? "Pause ads" : "Start receiving ads"}
        </Button>
        {!desktop && <Text>Ad display is available in the desktop app.</Text>}
      </Panel>

      <Panel className="overview-preview" aria-label="Display preview">
        <div className="overview-preview-header">
          <SectionLabel>A little space on your desktop</SectionLabel>
          <Badge>Preview</Badge>
        </div>
        <CreativeShowcase
          mode={info?.preferences.mode ?? "menu"}
          onModeChange={desktop ? (mode) => work(() => change({ mode })) : undefined}
          disabled={desktop && (info === null || busy)}
          helperText={desktop ? "Choose how ads appear on this computer." : "Preview one sponsored format at a time."}
        />
        <Text className="overview-caption">
          {desktop ? "Only your chosen format appears. Change it any time." : "Choose your preferred format in the desktop app."}
        </Text>
      </Panel>

      <Panel className="overview-desktop" aria-label="Your desktop">
        <div className="overview-desktop-header">
          <SectionLabel>Your desktop</SectionLabel>
          <Badge tone={enabled ? "accent" : "neutral"}>{enabled ? "Enabled" : "Paused"}</Badge>
        </div>
        <Heading level={3} className="overview-status">
          {status}
        </Heading>
        <Text>Clicks are optional. Only qualifying displays count toward earnings.</Text>
        <Text className="overview-footnote">
          <Icon name="shield" size="caption" /> You choose when to start, pause, or stop.
        </Text>
      </Panel>

      <Panel className="overview-links" aria-label="Make it yours">
        <Heading level={2}>Make it yours</Heading>
        <ActionRow
          icon="campaign"
          title="Share something worth discovering"
          description="Create your first ad or manage campaigns."
          onClick={() => setTab("Campaigns")}
        />
        <ActionRow icon="settings" title="Find your rhythm" description="Set your display style and quiet hours." onClick={() => setTab("Preferences")} />
        <ActionRow
          icon="wallet"
          title="Every little bit, accounted for"
          description="See your earnings and payout details."
          onClick={() => setTab("Earnings")}
        />
      </Panel>

      {me !== null && !me.restricted && <SavedDiscoveries workspace={workspace} />}
    </div>
  );
}
