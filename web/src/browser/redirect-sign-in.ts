// Starts a Google sign-in in a browser by leaving the page for the backend's authorize address; the
// tab comes back on "/auth/callback", where redirect-completion.ts finishes it.
//
// The caller passes: the page's backend client (null without one), the checked backend configuration,
// the page's origin, the tab's session storage (for the pending-sign-in mark), the clock, the
// navigation of the tab, and optionally the fetch and timers to use.
import type { SupabaseClient } from "@supabase/supabase-js";
import type { BackendConfig } from "./backend-config";
import { storePendingSignIn } from "./pending-sign-in";
import { CALLBACK_PATH } from "./redirect-completion";
import type { KeyValueStore } from "./session-storage";
import { pageTimers, type Timers } from "./timers";

export const NO_CLIENT_FOR_SIGN_IN = "Connect a Supabase project to sign in.";
export const SIGN_IN_UNAVAILABLE = "Sign-in service is temporarily unavailable. Please retry.";
export const GOOGLE_NOT_ENABLED = "Google sign-in has not been enabled for this app yet.";
export const SIGN_IN_NOT_STARTED = "Could not start Google sign-in. Please retry.";
export const INVALID_DESTINATION = "Invalid sign-in destination.";

export const SETTINGS_TIMEOUT_MS = 15_000;
const AUTHORIZE_PATH = "/auth/v1/authorize";

export interface RedirectSignIn {
  client: Pick<SupabaseClient, "auth"> | null;
  configuration: BackendConfig;
  pageOrigin: string;
  storage: KeyValueStore;
  now(): number;
  /** Leaves the page for the address. */
  navigate(address: string): void;
  fetch?: typeof fetch;
  timers?: Timers;
}

/** What a started redirect sign-in reports: the page is being left, the sign-in ends on the callback. */
export const LEAVING_PAGE = "leaving_page";

async function readSettings(configuration: BackendConfig, send: typeof fetch, timers: Timers): Promise<unknown> {
  const controller = new AbortController();
  const timer = timers.setTimeout(() => controller.abort(), SETTINGS_TIMEOUT_MS);
  try {
    const response = await send(`${configuration.url}/auth/v1/settings`, {
      headers: { apikey: configuration.key },
      signal: controller.signal,
    });
    if (!response.ok) throw new Error(SIGN_IN_UNAVAILABLE);
    return await response.json();
  } catch (reason) {
    // A settings reply that never came or cannot be read says the service is not ready; a failed
    // connection keeps its own text, which the error text rule words as a connection problem.
    if (controller.signal.aborted || reason instanceof SyntaxError) throw new Error(SIGN_IN_UNAVAILABLE);
    throw reason;
  } finally {
    timers.clearTimeout(timer);
  }
}

function googleEnabled(settings: unknown): boolean {
  if (typeof settings !== "object" || settings === null) return false;
  const external = (settings as Record<string, unknown>).external;
  return typeof external === "object" && external !== null && (external as Record<string, unknown>).google === true;
}

function checkedDestination(address: string, configuration: BackendConfig): string {
  let url: URL;
  try {
    url = new URL(address);
  } catch {
    throw new Error(INVALID_DESTINATION);
  }
  if (url.origin !== configuration.url || url.pathname !== AUTHORIZE_PATH) throw new Error(INVALID_DESTINATION);
  return address;
}

export async function startRedirectSignIn(page: RedirectSignIn): Promise<typeof LEAVING_PAGE> {
  const { client, configuration } = page;
  if (client === null) throw new Error(NO_CLIENT_FOR_SIGN_IN);
  const settings = await readSettings(configuration, page.fetch ?? fetch, page.timers ?? pageTimers);
  if (!googleEnabled(settings)) throw new Error(GOOGLE_NOT_ENABLED);
  const { data, error } = await client.auth.signInWithOAuth({
    provider: "google",
    options: { redirectTo: page.pageOrigin + CALLBACK_PATH, skipBrowserRedirect: true, queryParams: { prompt: "select_account" } },
  });
  if (error) throw error;
  if (!data.url) throw new Error(SIGN_IN_NOT_STARTED);
  const destination = checkedDestination(data.url, configuration);
  storePendingSignIn(page.storage, page.now(), data.flowId ?? null);
  page.navigate(destination);
  return LEAVING_PAGE;
}
