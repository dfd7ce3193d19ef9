// The operations table of the pages opened in an ordinary browser: backend actions go straight to the
// service through the page's backend client, the session lives in the tab, and whatever needs the
// Mac (displaying ads, updates, device reset, endpoint switching) is refused or not offered.
import { CommandError } from "../bridge/reason-text";
import type { Operations } from "../client/operation-table";
import { requestPolicyReview, requestStepUp } from "../client/prompt-handlers";
import { getAppInfo, getClientGeneration, getSignInEpoch, raiseClientGeneration, raiseSignInEpoch } from "../client/state";
import type { AppInfo } from "../client/types";
import type { PaymentLinkRegistry } from "../money/payment-links";
import { checkBackendConfig, type BackendConfig } from "./backend-config";
import { BackendClientSlot } from "./backend-client";
import { browserFactorCommands } from "./browser-factors";
import { browserRecord } from "./browser-record";
import { keepForRevocation, retrySignOutInBrowser, signOutInBrowser } from "./browser-sign-out";
import { directRequest } from "./direct-request";
import { downloadAccountExport } from "./export-download";
import { PENDING_SIGN_IN_KEY } from "./pending-sign-in";
import { completeRedirectSignIn } from "./redirect-completion";
import { NO_CLIENT_FOR_SIGN_IN, startRedirectSignIn } from "./redirect-sign-in";
import { RevocationQueue } from "./revocation-queue";
import { EpochSessionStorage, sessionKeyFor } from "./session-storage";

export const INSTALL_FOR_ADS = "Install the desktop app to display ads and earn.";
export const NO_ENDPOINT_SWITCHING = "Endpoint switching is available in developer builds only.";
/** What the pages read as "this build does not offer it". */
export const NOT_OFFERED = "Unsupported command.";

/** What the table needs of the page; the page passes its own, a test its fakes. */
export interface BrowserPage {
  /** The built-in backend URL and key, checked; throws the person-facing text when they break the rules. */
  configuration(): BackendConfig;
  sessionStorage: Pick<Storage, "getItem" | "setItem" | "removeItem" | "key" | "length">;
  location: { origin: string; pathname: string; search: string };
  /** Replaces the address without leaving the page. */
  replaceAddress(path: string): void;
  /** Leaves the page for the address. */
  navigate(address: string): void;
  open(address: string, target: string, features: string): void;
  fetch: typeof fetch;
  now(): number;
  randomUUID(): string;
  registry: PaymentLinkRegistry;
}

const refuse = (text: string) => () => Promise.reject(new CommandError(text));

/** The session keys of a backend client: its own key and the ones it derives from it (code verifier, user). */
function removeSessionKeys(storage: BrowserPage["sessionStorage"], sessionKey: string): void {
  const keys: string[] = [];
  for (let index = 0; index < storage.length; index += 1) {
    const key = storage.key(index);
    if (key !== null && (key === sessionKey || key.startsWith(`${sessionKey}-`))) keys.push(key);
  }
  for (const key of keys) storage.removeItem(key);
}

export function createBrowserOperations(page: BrowserPage): Operations {
  let record: AppInfo | null = null;
  let backend: BackendClientSlot | null = null;
  const revocations = new RevocationQueue(page.sessionStorage);
  const currentClient = () => backend?.client ?? null;

  // Built once a page load, so a retried start-up keeps the same device id.
  const browserInfo = (): AppInfo => {
    record ??= browserRecord(page.configuration(), page.randomUUID());
    return record;
  };

  const connect = (config: BackendConfig): BackendClientSlot => {
    const slot = new BackendClientSlot({
      config,
      storage: new EpochSessionStorage(page.sessionStorage, sessionKeyFor(config.url)),
      registry: page.registry,
      clientGeneration: getClientGeneration,
      raiseCounters: () => {
        raiseClientGeneration();
        raiseSignInEpoch();
      },
      fetch: page.fetch,
      randomUUID: page.randomUUID,
    });
    slot.create();
    return slot;
  };

  // The sign-out's steps. Both counters have moved already; what is left up to the new client happens
  // before anything can await, so the old client cannot write in between.
  const endSession = async (): Promise<boolean> => {
    page.registry.clear();
    const replaced = backend;
    const client = replaced?.client ?? null;
    const info = getAppInfo();
    const captured = replaced?.storage.snapshot() ?? null;
    const configuration = replaced !== null && client !== null && info !== null ? replaced.config : null;
    const kept = keepForRevocation(revocations, configuration, captured);
    if (replaced !== null) {
      replaced.storage.retire();
      // Its refresh stops and its channel and listeners go; a request still running writes nowhere.
      client?.auth.dispose().catch(() => undefined);
      removeSessionKeys(page.sessionStorage, replaced.storage.sessionKey);
    }
    page.sessionStorage.removeItem(PENDING_SIGN_IN_KEY);
    if (replaced !== null && info !== null) replaced.create();
    return signOutInBrowser(revocations, kept, { fetch: page.fetch });
  };

  return {
    start: async () => {
      const info = browserInfo();
      if (info.configured && backend === null) backend = connect({ url: info.supabase_url, key: info.supabase_key });
      const client = backend?.client;
      if (client) {
        await completeRedirectSignIn({
          storage: page.sessionStorage,
          location: page.location,
          replaceAddress: page.replaceAddress,
          now: page.now,
          exchange: async (code, flowId) => {
            const { data, error } = await client.auth.exchangeCodeForSession(code, flowId ? { flowId } : undefined);
            return { session: data.session, error };
          },
        });
      }
      return info;
    },
    appInfo: async () => browserInfo(),
    apiCall: (action, payload) =>
      directRequest(
        {
          client: currentClient,
          appInfo: getAppInfo,
          clientGeneration: getClientGeneration,
          signInEpoch: getSignInEpoch,
          registry: page.registry,
          fetch: page.fetch,
          stepUp: requestStepUp,
          policy: requestPolicyReview,
        },
        action,
        payload,
      ),
    googleSignIn: async () => {
      if (backend === null) throw new CommandError(NO_CLIENT_FOR_SIGN_IN);
      // A session the tab still holds (one whose account read the service refused) would be left
      // behind by the sign-in that replaces it: it is signed out first, its revocation kept.
      if (backend.storage.snapshot() !== null) {
        raiseClientGeneration();
        raiseSignInEpoch();
        await endSession();
      }
      await startRedirectSignIn({
        client: backend.client,
        configuration: backend.config,
        pageOrigin: page.location.origin,
        storage: page.sessionStorage,
        now: page.now,
        navigate: page.navigate,
        fetch: page.fetch,
      });
      return "leaving";
    },
    googleCancel: async () => undefined,
    signOut: () => endSession(),
    retrySignOut: () => retrySignOutInBrowser(revocations, { fetch: page.fetch }),
    signOutPending: async () => revocations.size > 0,
    setPreferences: async (preferences) => {
      if (preferences.enabled) throw new CommandError(INSTALL_FOR_ADS);
    },
    openPaymentLink: async (address) => {
      page.registry.consume(address);
      page.open(address, "_blank", "noopener,noreferrer");
    },
    takeOfferRequest: refuse(NOT_OFFERED),
    setDeveloperEnvironment: refuse(NO_ENDPOINT_SWITCHING),
    ...browserFactorCommands(currentClient),
    resetDevice: refuse(NOT_OFFERED),
    saveAccountExport: async (content) => downloadAccountExport(content),
    softwareUpdateInfo: refuse(NOT_OFFERED),
    softwareUpdateCheck: refuse(NOT_OFFERED),
    softwareUpdateInstall: refuse(NOT_OFFERED),
    sessionSet: refuse(NOT_OFFERED),
    listenEngine: refuse(NOT_OFFERED),
  };
}

/** The table over this page's own window, storage and built-in backend settings. */
export function pageBrowserOperations(registry: PaymentLinkRegistry): Operations {
  return createBrowserOperations({
    configuration: () => checkBackendConfig(__ORVANE_BACKEND_URL__, __ORVANE_BACKEND_KEY__),
    sessionStorage: window.sessionStorage,
    location: window.location,
    replaceAddress: (path) => window.history.replaceState(null, "", path),
    navigate: (address) => window.location.assign(address),
    open: (address, target, features) => void window.open(address, target, features),
    // Looked up at each call, so a replaced fetch (a test's, a clock's) is the one used.
    fetch: (input, init) => fetch(input, init),
    now: () => Date.now(),
    randomUUID: () => crypto.randomUUID(),
    registry,
  });
}
