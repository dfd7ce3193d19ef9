// Builds the `workspace` object from the state hooks, and holds what spans them: the sign-out,
// the policy handler and the reactions to a moved sign-in epoch.
import { useCallback, useEffect, useRef, useState } from "react";
import * as commands from "../client/commands";
import { registerPolicyHandler, registerStepUpHandler, type PromptHandler } from "../client/prompt-handlers";
import { subscribeSignInEpoch } from "../client/state";
import { payoutCountry } from "./state/payout-country";
import { PAUSED_STATUS, useAccount } from "./state/useAccount";
import { useCampaignDraft } from "./state/useCampaignDraft";
import { useClaimPromo } from "./state/useClaimPromo";
import { useDialogs } from "./state/useDialogs";
import { useEngineListener } from "./state/useEngineListener";
import { useGrowth } from "./state/useGrowth";
import { useOperations } from "./state/useOperations";
import { useStartup } from "./state/useStartup";
import { useTabData, useTabLoad } from "./state/useTabData";
import { useVisitReporter } from "./state/useVisitReporter";
import { initialTab, type Tab } from "../workspace/tabs";
import type { Prompt, Setter, Workspace } from "../workspace/workspace";

const STEP_UP_VERIFIED = "Verification complete. Return to your task and continue it — nothing was submitted automatically.";
const FINISH_SECURITY_SETUP =
  "Finish setting up an authenticator under Security. Your unfinished request is kept and you can continue it afterwards.";

export function useWorkspace(): Workspace {
  const [tab, setTab] = useState<Tab>(() => initialTab(location.search));
  const [verified, setVerified] = useState(false);
  const [googleWaiting, setGoogleWaiting] = useState(false);
  const [remoteSignOutPending, setRemoteSignOutPending] = useState(false);
  const [country, setCountry] = useState("DE");
  const [email, setEmail] = useState("");
  const [code, setCode] = useState("");
  const [sent, setSent] = useState(false);
  const codeInput = useRef<HTMLInputElement | null>(null);

  const account = useAccount();
  const dialogs = useDialogs();
  const { clearDraft, ...draft } = useCampaignDraft();
  const data = useTabData();
  const { generation, signInAgain, setInfo, setMe, setStatus, setSessionIssue, me, info, refresh } = account;
  const operations = useOperations({
    signInAgain,
    setSessionIssue,
    setInfo,
    setLoadError: data.setLoadError,
    dropRequests: dialogs.dropRequests,
    operationTrigger: dialogs.operationTrigger,
  });
  const { reportError } = operations;
  const growth = useGrowth(me);
  useVisitReporter({ info, me, sessionIssue: account.sessionIssue });
  const startup = useStartup({ generation, setInfo, setMe, setStatus, signedIn: me !== null });
  useTabLoad({ data, tab, me, generation, refresh, reportError });
  useEngineListener({
    generation,
    signInAgain,
    running: operations.running,
    setEngineStatus: account.setEngineStatus,
    setInfo,
    setOfferRequest: dialogs.setOfferRequest,
    setStartupError: startup.setStartupError,
    setSessionIssue,
    refresh,
    reportError,
  });

  useEffect(() => {
    if (me) setCountry((current) => payoutCountry(me, current));
  }, [me]);

  // A new identity closes the Terms request, forgets the launch credit and reloads the tab.
  const { setPolicyPrompt, setPolicyReviewOpen } = dialogs;
  const { resetPromo, setReload } = data;
  useEffect(
    () =>
      subscribeSignInEpoch(() => {
        setPolicyPrompt(null);
        setPolicyReviewOpen(false);
        resetPromo();
        setReload((count) => count + 1);
      }),
    [setPolicyPrompt, setPolicyReviewOpen, resetPromo, setReload],
  );

  // Answers "mfa_required" and "policy_required" open their dialogs, only for the signed-in account.
  const meRef = useRef(me);
  meRef.current = me;
  const { setMfaPrompt } = dialogs;
  useEffect(() => {
    const opening =
      (setPrompt: Setter<Prompt | null>): PromptHandler =>
      (action, userId) => {
        const signedIn = meRef.current;
        if (signedIn && (userId === undefined || userId === signedIn.user_id)) setPrompt({ action });
      };
    const unregister = [registerStepUpHandler(opening(setMfaPrompt)), registerPolicyHandler(opening(setPolicyPrompt))];
    return () => unregister.forEach((clear) => clear());
  }, [setMfaPrompt, setPolicyPrompt]);

  const claimPromo = useClaimPromo({
    work: operations.work,
    reportError,
    promoReady: data.promoReady,
    setPromo: data.setPromo,
    setPromoReady: data.setPromoReady,
    setLoadError: data.setLoadError,
    setNotice: operations.setNotice,
    setReload,
  });

  const signOut = useCallback(async () => {
    // Without app info (start-up failed) neither panel could show once the start-up error is
    // cleared: start-up runs again after the sign-out, whatever its outcome.
    const withoutInfo = info === null;
    signInAgain.current = true;
    setSessionIssue(true);
    dialogs.setMfaPrompt(null);
    generation.current += 1;
    setMe(null);
    data.setCampaigns([]);
    data.resetPromo();
    dialogs.setExternal(null);
    dialogs.setOfferRequest(null);
    clearDraft();
    setEmail("");
    setCode("");
    setSent(false);
    setVerified(false);
    data.setLoadError("");
    startup.setStartupError("");
    startup.setInitializing(false);
    data.setLoading(false);
    dialogs.setBudget(null);
    setInfo((current) => current && { ...current, preferences: { ...current.preferences, enabled: false } });
    setStatus(PAUSED_STATUS);
    try {
      const confirmed = await commands.signOut();
      setRemoteSignOutPending(!confirmed);
      setSessionIssue(false);
    } finally {
      if (withoutInfo) startup.setStartupAttempt((attempt) => attempt + 1);
    }
  }, [info, signInAgain, setSessionIssue, dialogs, generation, setMe, data, clearDraft, startup, setInfo, setStatus]);

  const retrySignOut = useCallback(async () => {
    setRemoteSignOutPending(!(await commands.retrySignOut()));
  }, []);

  // Sign-outs that an earlier load of the page left unconfirmed are retried at once, the notice
  // showing until they are confirmed.
  const { work } = operations;
  useEffect(() => {
    void commands.signOutPending().then((pending) => {
      if (!pending) return;
      setRemoteSignOutPending(true);
      void work(retrySignOut);
    });
  }, [work, retrySignOut]);

  const paymentChanged = useCallback(
    (text: string) => {
      setReload((count) => count + 1);
      operations.setNotice(text);
    },
    [setReload, operations],
  );

  const { setBudget, operationTrigger } = dialogs;
  const { setNotice, setError } = operations;
  const stepUpVerified = useCallback(() => {
    setMfaPrompt(null);
    // The refusal that opened the dialog is answered now.
    setError("");
    setNotice(STEP_UP_VERIFIED);
  }, [setMfaPrompt, setError, setNotice]);

  const [agreements, setAgreements] = useState(0);
  const agreementRecorded = useCallback(() => setAgreements((count) => count + 1), []);

  const goToSecurity = useCallback(() => {
    setMfaPrompt(null);
    setBudget(null);
    setTab(meRef.current?.restricted ? "Support" : "Preferences");
    setNotice(FINISH_SECURITY_SETUP);
    operationTrigger.current = null;
  }, [setMfaPrompt, setBudget, setNotice, operationTrigger]);

  const paymentScope = info && me ? `${info.supabase_url}/${me.environment}/${me.user_id}` : "";

  return {
    ...draft,
    info,
    setInfo,
    me,
    tab,
    setTab,
    status: account.status,
    error: operations.error,
    setError: operations.setError,
    notice: operations.notice,
    setNotice: operations.setNotice,
    busy: operations.busy,
    loading: data.loading,
    initializing: startup.initializing,
    startupError: startup.startupError,
    signInReason: startup.signInReason,
    setStartupAttempt: startup.setStartupAttempt,
    sessionIssue: account.sessionIssue,
    loadError: data.loadError,
    reload: data.reload,
    setReload,
    work: operations.work,
    reportError,
    refresh,
    signOut,
    retrySignOut,
    remoteSignOutPending,
    change: account.change,
    enabled: info?.preferences.enabled ?? false,
    paymentScope,
    paymentChanged,
    verified,
    setVerified,
    googleWaiting,
    setGoogleWaiting,
    offerRequest: dialogs.offerRequest,
    setOfferRequest: dialogs.setOfferRequest,
    external: dialogs.external,
    setExternal: dialogs.setExternal,
    budget: dialogs.budget,
    setBudget: dialogs.setBudget,
    addBudget: dialogs.addBudget,
    mfaPrompt: dialogs.mfaPrompt,
    setMfaPrompt: dialogs.setMfaPrompt,
    stepUpVerified,
    goToSecurity,
    agreements,
    agreementRecorded,
    policyPrompt: dialogs.policyPrompt,
    setPolicyPrompt,
    policyReviewOpen: dialogs.policyReviewOpen,
    setPolicyReviewOpen,
    operationTrigger: dialogs.operationTrigger,
    budgetTrigger: dialogs.budgetTrigger,
    campaigns: data.campaigns,
    promo: data.promo,
    promoReady: data.promoReady,
    claimPromo,
    growth,
    country,
    setCountry,
    email,
    setEmail,
    code,
    setCode,
    sent,
    setSent,
    codeInput,
  };
}
