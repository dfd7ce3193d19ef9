// The App root: the shell layout with the tab's heading, the statuses and banners, the account
// flows and the tab's view, then the dialogs.
import { desktop } from "../bridge/bridge";
import { Badge, Button, Dot, Icon, Notice, PageHeading, Text, TextLink, WorkspaceShell } from "../design";
import { PolicyDialog } from "../flows/policy/PolicyDialog";
import { ServerSignOutNotice, SignInRecovery, WorkspaceRecovery } from "../flows/RecoveryPanels";
import { SignInPanel, showsSignIn } from "../flows/SignInPanel";
import { StepUpDialog } from "../flows/step-up/StepUpDialog";
import { BudgetDialog } from "../money/BudgetDialog";
import { creditMoney } from "../money/amount";
import { ExternalLinkDialog } from "../money/ExternalLinkDialog";
import { CampaignsView } from "../views/campaigns/CampaignsView";
import { EarningsView } from "../views/earnings/EarningsView";
import { OffersView } from "../views/offers/OffersView";
import { RequestedOffer } from "../views/offers/RequestedOffer";
import { OverviewView } from "../views/overview/OverviewView";
import { PreferencesView } from "../views/preferences/PreferencesView";
import { ReportsView } from "../views/reports/ReportsView";
import { SupportView } from "../views/support/SupportView";
import { UpdatePanel } from "../views/preferences/UpdatePanel";
import { accountLabel } from "./account-label";
import { RESTORING_STATUS, restoringReason, restoringSavedSignIn } from "./restoring";
import { tabHeading } from "./tab-headings";
import { isTab, NAVIGATION, tabIcon } from "../workspace/tabs";
import { useBannerInView, useTopOnTabChange } from "./page-scroll";
import { useWorkspace } from "./useWorkspace";
import "./workspace.css";

export function App() {
  const workspace = useWorkspace();
  const { info, me, tab, setTab, busy, loading, initializing, startupError, sessionIssue, error, notice, loadError } = workspace;
  const enabled = workspace.enabled;
  // Until the saved sign-in is confirmed, the page shows that and no view that says otherwise.
  const restoring = restoringSavedSignIn(workspace);
  const opening = initializing || restoring;
  // A restricted account sees the Support page whatever tab it asks for; the tab it asked for
  // comes back once the restriction ends.
  const restricted = me?.restricted === true;
  const page = restricted ? "Support" : tab;
  const heading = tabHeading(page, me);
  const revealKey = `${me?.user_id ?? "signed-out"}${me?.restricted ? ":restricted" : ""}`;
  const promotion = workspace.promo?.promotion;
  const sidebarPromo =
    me !== null && !me.restricted && !sessionIssue && workspace.promoReady === "ready" && workspace.promo?.can_claim && promotion
      ? { amount: creditMoney(promotion.credit_micros), claim: () => void workspace.claimPromo(() => setTab("Campaigns")) }
      : null;
  useTopOnTabChange(tab);
  const errorBanner = useBannerInView(error);
  const noticeBanner = useBannerInView(notice);
  const closePolicy = () => {
    workspace.setPolicyPrompt(null);
    workspace.setPolicyReviewOpen(false);
  };

  return (
    <>
      <WorkspaceShell
        navigation={NAVIGATION}
        desktop={desktop}
        activePage={page}
        navigate={(name) => {
          if (isTab(name)) setTab(name);
        }}
        busy={busy || loading || initializing}
        enabled={enabled}
        signedIn={me !== null}
        revealKey={revealKey}
        sidebarPromo={sidebarPromo}
        accountLabel={accountLabel(info, me, restoring)}
      >
        <PageHeading
          label={page}
          icon={tabIcon(page)}
          title={heading.title}
          description={heading.description}
          action={
            page === "Overview" && (
              <Button variant="primary" onClick={() => setTab("Campaigns")}>
                <Icon name="plus" />
                New campaign
              </Button>
            )
          }
        />
        <div className="page-statuses">
          <Badge size="md" tone={enabled ? "accent" : "neutral"} leading={<Dot active={enabled} />}>
            {desktop ? (enabled ? "Ads enabled" : "Ads paused") : "Web account"}
          </Badge>
          <Badge size="md" leading={<Icon name="monitor" size="caption" />}>
            {info?.preferences.mode === "card" ? "Notification cards" : "Menu bar ads"}
          </Badge>
          <Badge size="md" leading={<Icon name="shield" size="caption" />}>
            Offers stay in the app
          </Badge>
        </div>
        {!desktop && (
          <Text>
            {"Manage campaigns, payments and earnings here. "}
            <TextLink href="/start.html">The desktop app</TextLink>
            {" displays ads on your desktop."}
          </Text>
        )}
        {initializing && <Text role="status">Opening your workspace…</Text>}
        {restoring && (
          <div role="status">
            <Text>{RESTORING_STATUS}</Text>
            {restoringReason(startupError) !== "" && <Text>{restoringReason(startupError)}</Text>}
          </div>
        )}
        {!initializing && startupError === "" && info !== null && !info.configured && (
          <Notice>
            <strong>Your app preview is ready.</strong>{" "}
            Explore the interface and ad appearance. Sign-in and delivery become available after setup.
          </Notice>
        )}
        {me?.environment === "test" && (
          <Notice tone="warning">
            <strong>TEST MODE</strong> All balances are simulated. They cannot be withdrawn as real money.
          </Notice>
        )}
        {error !== "" && (
          <Notice ref={errorBanner} tone="error" onDismiss={() => workspace.setError("")}>
            {error}
          </Notice>
        )}
        {notice !== "" && (
          <Notice ref={noticeBanner} tone="success" onDismiss={() => workspace.setNotice("")}>
            {notice}
          </Notice>
        )}
        {startupError !== "" && !opening && <WorkspaceRecovery workspace={workspace} />}
        {sessionIssue && <SignInRecovery workspace={workspace} />}
        {workspace.remoteSignOutPending && <ServerSignOutNotice workspace={workspace} />}
        {loadError !== "" && !sessionIssue && (
          <Notice
            tone="error"
            action={
              <Button variant="plain" disabled={loading} onClick={() => workspace.setReload((count) => count + 1)}>
                Retry loading
              </Button>
            }
          >
            {loadError}
          </Notice>
        )}
        {loading && <Text role="status">{`Updating ${page.toLowerCase()}…`}</Text>}
        {showsSignIn(workspace) && <SignInPanel workspace={workspace} />}
        {desktop && (tab === "Preferences" || me === null || me.restricted) && <UpdatePanel workspace={workspace} />}
        {tab === "Reports" && !restricted && !restoring && <ReportsView key={me?.user_id ?? "signed-out"} workspace={workspace} />}
        {tab === "Offers" && !restricted && !restoring && <OffersView key={me?.user_id ?? "signed-out"} workspace={workspace} />}
        {tab === "Campaigns" && !restricted && !opening && <CampaignsView workspace={workspace} />}
        {tab === "Overview" && !restricted && !opening && <OverviewView workspace={workspace} />}
        {tab === "Earnings" && !restricted && !opening && <EarningsView workspace={workspace} />}
        {tab === "Preferences" && !restricted && !opening && <PreferencesView workspace={workspace} />}
        {(tab === "Support" || restricted) && !restoring && <SupportView key={me?.user_id ?? "signed-out"} workspace={workspace} />}
      </WorkspaceShell>
      <RequestedOffer workspace={workspace} />
      <BudgetDialog workspace={workspace} />
      <ExternalLinkDialog workspace={workspace} />
      {workspace.mfaPrompt !== null && !sessionIssue && me !== null && (
        <StepUpDialog
          key={workspace.mfaPrompt.action}
          action={workspace.mfaPrompt.action}
          close={() => workspace.setMfaPrompt(null)}
          verified={workspace.stepUpVerified}
          goToSecurity={workspace.goToSecurity}
          sessionError={workspace.reportError}
          trigger={workspace.operationTrigger}
        />
      )}
      {(workspace.policyPrompt !== null || workspace.policyReviewOpen) && !sessionIssue && me !== null && (
        <PolicyDialog workspace={workspace} blocked={workspace.policyPrompt !== null} close={closePolicy} />
      )}
    </>
  );
}
