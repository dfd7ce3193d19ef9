// The three-step quick setup for an earner or an advertiser. Every step saves through `work`; a
// failed save leaves the step where it is.
import { useEffect, useId, useRef, useState } from "react";
import type { Workspace } from "../../workspace/workspace";
import { desktop } from "../../bridge/bridge";
import type { GrowthRole } from "../../client/growth";
import { Badge, Button, CreativeShowcase, Field, Panel, Select, Text, TextLink, type CreativeMode } from "../../design";
import { money } from "../../money/amount";
import { deliveryAvailable, payoutCountries, withdrawalMinimum } from "./account-fields";
import { CampaignChecklist } from "./CampaignChecklist";
import { adCategories, InterestsChooser } from "./InterestsChooser";
import { PUBLIC_SITE } from "./site";

const GOALS: ReadonlyArray<{ role: GrowthRole; title: string; text: string }> = [
  { role: "recipient", title: "Earn rewards", text: "Discover sponsors on your computer, save useful offers, and earn from qualifying paid displays." },
  { role: "advertiser", title: "Promote my product", text: "Create an offer, get it reviewed, and choose when your campaign runs." },
];

function heading(step: number, role: GrowthRole | null): string {
  if (step === 0) return "What brings you here?";
  if (step === 1) return role === "recipient" ? "Make a little space for discovery" : "Your first campaign, step by step";
  if (role === "recipient") return desktop ? "You choose when ads start" : "Your computer is the next step";
  return "Ready to create your first offer";
}

const minutesApart = (minutes: number) => `At least ${minutes} ${minutes === 1 ? "minute" : "minutes"} apart`;

export function QuickSetup({ workspace }: { workspace: Workspace }) {
  const { growth, info, me, busy, work, change, setNotice, setTab, enabled } = workspace;
  const profile = growth.profile;
  const [step, setStep] = useState(0);
  const [role, setRole] = useState<GrowthRole | null>(profile?.role ?? null);
  const [mode, setMode] = useState<CreativeMode>(info?.preferences.mode ?? "menu");
  const [interval, setInterval] = useState(info?.preferences.display_interval_minutes ?? 1);
  const [interests, setInterests] = useState<string[]>(profile?.interest_category_ids ?? []);
  const id = useId();
  const stepHeading = useRef<HTMLHeadingElement>(null);
  useEffect(() => {
    if (step > 0) stepHeading.current?.focus();
  }, [step]);

  const recipient = role === "recipient";
  const available = deliveryAvailable(me);

  const skip = () =>
    work(async () => {
      await growth.update({ onboarding_dismissed: true });
      setNotice("Setup skipped. Reopen it from Preferences any time.");
    });
  const advance = () =>
    work(async () => {
      if (role === null) return;
      await growth.update(step === 1 && recipient ? { role, interest_category_ids: interests } : { role });
      if (step === 1 && recipient && desktop) await change({ mode, display_interval_minutes: interval });
      setStep(step + 1);
    });
  const finishing = async () => {
    await growth.update({ role, onboarding_completed_version: 1, onboarding_dismissed: false });
    setNotice(recipient ? "Setup saved. You can change it any time in Preferences." : "Your campaign checklist is ready. Open Campaigns to begin.");
  };
  const finish = () => work(finishing);
  const startAndFinish = () =>
    work(async () => {
      await change({ enabled: true });
      await finishing();
    });
  const openCampaigns = () =>
    work(async () => {
      await finishing();
      setTab("Campaigns");
    });

  const countries = payoutCountries(me);
  const offerStart = recipient && desktop && !enabled;

  return (
    <Panel className="quick-setup" aria-labelledby="quick-setup-heading">
      <div className="quick-setup-header">
        <Badge tone="accent">{`Quick setup · ${step + 1} of 3`}</Badge>
        <Button variant="text" disabled={busy} onClick={skip}>
          Skip setup
        </Button>
      </div>
      <progress aria-label="Setup progress" max={3} value={step + 1} />
      <h2 className="heading" id="quick-setup-heading" ref={stepHeading} tabIndex={-1}>
        {heading(step, role)}
      </h2>

      {step === 0 && (
        <>
          <Text>Choose where to start. Your account always includes both options.</Text>
          <div role="group" aria-label="Your goal" className="goal-choices">
            {GOALS.map((goal) => (
              <Button
                key={goal.role}
                aria-pressed={role === goal.role}
                aria-describedby={`${id}-${goal.role}`}
                onClick={() => setRole(goal.role)}
              >
                <strong>{goal.title}</strong>
                {/* Named by its title alone, so the name is what the button shows first; the text is its description. */}
                <span id={`${id}-${goal.role}`} aria-hidden="true">
                  {goal.text}
                </span>
              </Button>
            ))}
          </div>
        </>
      )}

      {step === 1 && recipient && (
        <div className="quick-setup-columns">
          <div>
            <InterestsChooser categories={adCategories(me?.ad_categories)} chosen={interests} change={setInterests} />
            <Field label={desktop ? "Ad frequency on this computer" : "Preview frequency"}>
              <Select value={interval} onChange={(event) => setInterval(Number(event.target.value))}>
                {[1, 2, 3, 4, 5].map((minutes) => (
                  <option key={minutes} value={minutes}>
                    {minutesApart(minutes)}
                  </option>
                ))}
              </Select>
            </Field>
            <Text>
              {desktop
                ? "Your choices save without starting ads."
                : "Display controls here are a preview. Choose your style and frequency in the desktop app after installing."}
            </Text>
          </div>
          <CreativeShowcase mode={mode} onModeChange={setMode} helperText="Try each style to see where a placement appears." />
        </div>
      )}
      {step === 1 && !recipient && <CampaignChecklist />}

      {step === 2 && recipient && (
        <>
          <Text>
            {!desktop
              ? "Install the desktop app and sign in with this account. Then choose your display style and explicitly start receiving ads."
              : enabled
                ? "Ads are already enabled on this computer. Keep them running or pause them any time from Overview."
                : "Start only when you are ready. Eligible paid displays earn rewards; promotional and bonus displays do not."}
          </Text>
          <Text>
            {`The withdrawal minimum is ${money(withdrawalMinimum(me))}. Earnings depend on available paid campaigns and qualifying displays.`}
            {countries.length > 0
              ? ` Supported payout countries: ${countries.join(", ")}.`
              : " Payout setup is not currently available for this account."}
          </Text>
          {desktop && !available && (
            <Text>Delivery is temporarily unavailable. You can finish setup now and start when service returns.</Text>
          )}
          {!desktop && (
            <TextLink variant="primary" href={PUBLIC_SITE}>
              View desktop app download options
            </TextLink>
          )}
        </>
      )}
      {step === 2 && !recipient && (
        <>
          <Text>Your campaign starts after review, funding, and your explicit Start action. Promotional credit is not a paid viewer reward.</Text>
          <Text>Open Campaigns to write your offer and see the next required step. Review and service availability can add waiting time.</Text>
        </>
      )}

      <div className="quick-setup-actions">
        {step > 0 && (
          <Button disabled={busy} onClick={() => setStep(step - 1)}>
            Back
          </Button>
        )}
        {step < 2 && (
          <Button variant="primary" disabled={busy || role === null || info === null} onClick={advance}>
            {step === 1 && recipient ? "Save choices" : "Continue"}
          </Button>
        )}
        {step === 2 && recipient && offerStart && (
          <Button variant="primary" disabled={busy || !available} onClick={startAndFinish}>
            Start receiving ads
          </Button>
        )}
        {step === 2 && recipient && (
          <Button variant={offerStart ? "secondary" : "primary"} disabled={busy} onClick={finish}>
            {desktop && enabled ? "Finish setup" : "Finish setup for later"}
          </Button>
        )}
        {step === 2 && !recipient && (
          <Button variant="primary" disabled={busy} onClick={openCampaigns}>
            Open Campaigns
          </Button>
        )}
      </div>
    </Panel>
  );
}
