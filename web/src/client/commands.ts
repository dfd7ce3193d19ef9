// The native commands the pages call, with their exact argument keys.
import { Channel, invoke, listen } from "../bridge/bridge";
import { toCommandError } from "../bridge/reason-text";
import { freshnessError } from "../messages/freshness";
import { raiseClientGeneration, raiseSignInEpoch } from "./generations";
import type { AppInfo, EngineEvent, OfferRequest, Preferences, SessionHandover, UpdateInfo, UpdateProgress } from "./types";

const REVOKED = new Set(["confirmed", "nothing_to_revoke"]);

export function appInfo(): Promise<AppInfo> {
  return invoke("app_info");
}

/** Resolves once the person is signed in here; a new identity moves the sign-in epoch. */
export async function googleSignIn(): Promise<"finished"> {
  await invoke("google_sign_in");
  raiseSignInEpoch();
  return "finished";
}

export function googleCancel(): Promise<unknown> {
  return invoke("google_cancel");
}

/** Ends the session here; true when the server confirmed the revocation or had none to do. */
export async function signOut(): Promise<boolean> {
  raiseClientGeneration();
  raiseSignInEpoch();
  return REVOKED.has(await invoke<string>("sign_out"));
}

export async function retrySignOut(): Promise<boolean> {
  return REVOKED.has(await invoke<string>("retry_sign_out"));
}

export function setPreferences(preferences: Preferences): Promise<unknown> {
  return invoke("preferences_set", { preferences });
}

/** Opens a prepared payment link after the person confirmed it. */
export function openPaymentLink(url: string): Promise<unknown> {
  return invoke("open_browser", { url, confirmed: true });
}

export function takeOfferRequest(): Promise<OfferRequest | null> {
  return invoke("take_offer_request");
}

export function setDeveloperEnvironment(environment: "development" | "production"): Promise<unknown> {
  return invoke("developer_environment_set", { environment });
}

async function factorCommand<T>(command: string, args: Record<string, unknown> = {}): Promise<T> {
  try {
    return await invoke<T>(command, args);
  } catch (reason) {
    throw freshnessError(toCommandError(reason));
  }
}

export const mfaList = <T = unknown>() => factorCommand<T>("mfa_list");
export const mfaEnroll = <T = unknown>(friendlyName: string) => factorCommand<T>("mfa_enroll", { friendlyName });
export const mfaChallenge = <T = unknown>(factorId: string) => factorCommand<T>("mfa_challenge", { factorId });
export const mfaVerify = <T = unknown>(factorId: string, challengeId: string, code: string) =>
  factorCommand<T>("mfa_verify", { factorId, challengeId, code });
export const mfaUnenroll = <T = unknown>(factorId: string) => factorCommand<T>("mfa_unenroll", { factorId });
export const mfaRetryPersistence = <T = unknown>() => factorCommand<T>("mfa_retry_persistence");

export function resetDevice(expectedDeviceId: string): Promise<AppInfo> {
  return invoke("reset_device", { expectedDeviceId });
}

export function saveAccountExport(content: string): Promise<unknown> {
  return invoke("save_account_export", { content });
}

export function softwareUpdateInfo(): Promise<UpdateInfo> {
  return invoke("software_update_info");
}

export function softwareUpdateCheck<T = unknown>(): Promise<T> {
  return invoke("software_update_check");
}

/** Installs an update; progress messages arrive on a channel until the command answers. */
export async function softwareUpdateInstall(version: string, onProgress: (progress: UpdateProgress) => void): Promise<unknown> {
  const progress = new Channel<UpdateProgress>(onProgress);
  try {
    return await invoke("software_update_install", { version, progress });
  } finally {
    progress.close();
  }
}

/** Hands a session over to the native side; it expires an hour from now unless told otherwise. */
export function sessionSet(session: SessionHandover): Promise<unknown> {
  const expires_at = session.expires_at ?? Math.floor(Date.now() / 1000) + 3600;
  return invoke("session_set", {
    session: { access_token: session.access_token, refresh_token: session.refresh_token, expires_at },
  });
}

/** Listens to the "engine" event; the handler receives only its message. */
export function listenEngine(onMessage: (message: string) => void): Promise<() => Promise<void>> {
  return listen<EngineEvent>("engine", (payload) => onMessage(payload.message));
}
