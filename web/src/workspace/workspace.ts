// The `workspace` object every view receives: the shared state and the operations on it.
import type { Dispatch, RefObject, SetStateAction } from "react";
import type { AccountSummary } from "../client/account";
import type { CampaignRecord } from "../client/campaigns";
import type { PromoStatus } from "../client/promo";
import type { AppInfo, OfferRequest, Preferences } from "../client/types";
import type { ResumedCheckout } from "../money/budget-rules";
import type { CampaignDraft } from "./campaign-draft";
import type { Growth } from "./growth";
import type { Tab } from "./tabs";

export type Setter<T> = Dispatch<SetStateAction<T>>;

export type PromoReady = "unresolved" | "ready" | "unsupported" | "failed";

export interface Prompt {
  action: string;
}

export interface BudgetRequest {
  campaign: CampaignRecord;
  /** A checkout on a provider's page, else a test credit. */
  checkout: boolean;
  /** The created checkout that "Continue checkout" resumes. */
  resume?: ResumedCheckout;
}

export interface Workspace extends CampaignDraft {
  info: AppInfo | null;
  setInfo: Setter<AppInfo | null>;
  me: AccountSummary | null;
  tab: Tab;
  setTab: Setter<Tab>;
  status: string;
  error: string;
  setError: Setter<string>;
  notice: string;
  setNotice: Setter<string>;
  busy: boolean;
  loading: boolean;
  initializing: boolean;
  startupError: string;
  /** Why nobody can be signed in yet (no keyring runs); "" when nothing stands in the way. */
  signInReason: string;
  setStartupAttempt: Setter<number>;
  sessionIssue: boolean;
  loadError: string;
  reload: number;
  setReload: Setter<number>;
  /** Runs one user operation at a time; a call while one runs is ignored. */
  work(operation: () => Promise<unknown>): Promise<void>;
  reportError(failure: unknown): void;
  refresh(): Promise<AccountSummary>;
  signOut(): Promise<void>;
  retrySignOut(): Promise<void>;
  remoteSignOutPending: boolean;
  change(fields: Partial<Preferences>): Promise<void>;
  enabled: boolean;
  paymentScope: string;
  paymentChanged(text: string): void;
  verified: boolean;
  setVerified: Setter<boolean>;
  googleWaiting: boolean;
  setGoogleWaiting: Setter<boolean>;
  offerRequest: OfferRequest | null;
  setOfferRequest: Setter<OfferRequest | null>;
  external: string | null;
  setExternal: Setter<string | null>;
  budget: BudgetRequest | null;
  setBudget: Setter<BudgetRequest | null>;
  addBudget(request: BudgetRequest): void;
  mfaPrompt: Prompt | null;
  setMfaPrompt: Setter<Prompt | null>;
  /** Closes the step-up dialog after its verification, with the notice to continue the task. */
  stepUpVerified(): void;
  /** Leaves the step-up dialog for the Security section (on Support for a restricted account). */
  goToSecurity(): void;
  /** How many agreements to new Terms were recorded: each answers the refusal a form may show. */
  agreements: number;
  agreementRecorded(): void;
  policyPrompt: Prompt | null;
  setPolicyPrompt: Setter<Prompt | null>;
  policyReviewOpen: boolean;
  setPolicyReviewOpen: Setter<boolean>;
  operationTrigger: RefObject<HTMLElement | null>;
  budgetTrigger: RefObject<HTMLElement | null>;
  campaigns: CampaignRecord[];
  promo: PromoStatus | null;
  promoReady: PromoReady;
  /** Claims the launch credit through `work`; `followUp` runs once the credit is claimed. */
  claimPromo(followUp?: () => void): Promise<void>;
  /** The setup preferences of the signed-in account. */
  growth: Growth;
  country: string;
  setCountry: Setter<string>;
  email: string;
  setEmail: Setter<string>;
  code: string;
  setCode: Setter<string>;
  sent: boolean;
  setSent: Setter<boolean>;
  codeInput: RefObject<HTMLInputElement | null>;
}
