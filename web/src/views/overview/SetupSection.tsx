// "Your interests and setup": the starting goal, the interests and the way back to the quick
// setup. The Preferences tab shows it first.
import { useEffect, useMemo, useState } from "react";
import type { Workspace } from "../../workspace/workspace";
import type { GrowthRole } from "../../client/growth";
import { Button, Panel, Select, Setting, Text } from "../../design";
import { adCategories, InterestsChooser } from "./InterestsChooser";

const sortedText = (ids: readonly string[]) => JSON.stringify([...ids].sort());

export function SetupSection({ workspace }: { workspace: Workspace }) {
  const { growth, me, busy, work, setNotice, setTab } = workspace;
  const saved = growth.profile?.interest_category_ids;
  const savedKey = saved ? sortedText(saved) : "";
  const [interests, setInterests] = useState<string[]>(saved ?? []);
  useEffect(() => {
    setInterests(saved ?? []);
    // The local copy starts over whenever the saved list, the account or the epoch changes.
  }, [savedKey, me?.user_id, growth.epoch]);
  const categories = useMemo(() => adCategories(me?.ad_categories), [me?.ad_categories]);

  if (me === null || me.restricted) return null;
  if (growth.status === "failed") {
    return (
      <Panel className="setup-section">
        <Setting
          title="Your interests and setup"
          description="Setup preferences are temporarily unavailable. Your current display settings still apply."
        >
          <Button onClick={growth.retry}>Retry setup preferences</Button>
        </Setting>
      </Panel>
    );
  }
  const profile = growth.profile;
  if (profile === null) return null;

  const chooseRole = (value: string) =>
    work(async () => {
      await growth.update({ role: value === "" ? null : (value as GrowthRole) });
      setNotice("Starting goal saved.");
    });
  const saveInterests = () =>
    work(async () => {
      await growth.update({ interest_category_ids: interests });
      setNotice("Interests saved. Your next unpaid discoveries and saved suggestions can reflect them.");
    });
  const openQuickSetup = () =>
    work(async () => {
      await growth.update({ onboarding_completed_version: 0, onboarding_dismissed: false });
      setTab("Overview");
    });

  return (
    <Panel className="setup-section" aria-label="Your interests and setup">
      <Setting
        title="Your starting goal"
        description="Choose your default setup path. Both earning and advertising stay available with this account."
      >
        <Select aria-label="Your starting goal" value={profile.role ?? ""} disabled={busy} onChange={(event) => chooseRole(event.target.value)}>
          <option value="">No preference</option>
          <option value="recipient">Earn rewards</option>
          <option value="advertiser">Promote my product</option>
        </Select>
      </Setting>
      <InterestsChooser categories={categories} chosen={interests} change={setInterests} />
      <div className="setup-section-actions">
        <Button variant="primary" disabled={busy || sortedText(interests) === savedKey} onClick={saveInterests}>
          Save interests
        </Button>
        <Button disabled={busy || interests.length === 0} onClick={() => setInterests([])}>
          Clear selections
        </Button>
      </div>
      <Text>No selection excludes a paid campaign or changes display rewards.</Text>
      <Setting title="Quick setup" description="Revisit the short earning or advertising guide. Opening setup does not start or pause ads.">
        <Button disabled={busy} onClick={openQuickSetup}>
          Open quick setup
        </Button>
      </Setting>
    </Panel>
  );
}
