// The commands the pages call, over the operations table: what holds wherever the page runs (the
// counters a sign-in or sign-out moves, the freshness rule of factor commands) is kept here.
import { toCommandError } from "../bridge/reason-text";
import { freshnessError } from "../messages/freshness";
import { operations } from "./operations";
import { raiseClientGeneration, raiseSignInEpoch, setAppInfo } from "./state";
import type { AppInfo, OfferRequest, Preferences, SessionHandover, UpdateInfo, UpdateProgress } from "./types";

/** Reads the app info at start-up and keeps it as the client's own. */
export async function start(): Promise<AppInfo> {
  const info = await operations.start();
  setAppInfo(info);
  return info;
}

export function appInfo(): Promise<AppInfo> {
  return operations.appInfo();
}

/** "finished" once the person is signed in here (a new identity moves the sign-in epoch), or "leaving". */
export async function googleSignIn(): Promise<"finished" | "leaving"> {
  const outcome = await operations.googleSignIn();
  if (outcome === "finished") raiseSignInEpoch();
  return outcome;
}

export function googleCancel(): Promise<unknown> {
  return operations.googleCancel();
}

/** Ends the session here; true when the server confirmed the revocation or had none to do. */
export function signOut(): Promise<boolean> {
  raiseClientGeneration();
  raiseSignInEpoch();
  return operations.signOut();
}

export function retrySignOut(): Promise<boolean> {
  return operations.retrySignOut();
}

export function signOutPending(): Promise<boolean> {
  return operations.signOutPending();
}

export function setPreferences(preferences: Preferences): Promise<unknown> {
  return operations.setPreferences(preferences);
}

/** Opens a prepared payment link after the person confirmed it. */
export function openPaymentLink(url: string): Promise<unknown> {
  return operations.openPaymentLink(url);
}

export function takeOfferRequest(): Promise<OfferRequest | null> {
  return operations.takeOfferRequest();
}

export function setDeveloperEnvironment(environment: "development" | "production"): Promise<unknown> {
  return operations.setDeveloperEnvironment(environment);
}

async function factorCommand(run: () => Promise<unknown>): Promise<unknown> {
  try {
    return await run();
  } catch (reason) {
    throw freshnessError(toCommandError(reason));
  }
}

export const mfaList = () => factorCommand(() => operations.mfaList());
export const mfaEnroll = (friendlyName: string) => factorCommand(() => operations.mfaEnroll(friendlyName));
export const mfaChallenge = (factorId: string) => factorCommand(() => operations.mfaChallenge(factorId));
export const mfaVerify = (factorId: string, challengeId: string, code: string) =>
  factorCommand(() => operations.mfaVerify(factorId, challengeId, code));
export const mfaUnenroll = (factorId: string) => factorCommand(() => operations.mfaUnenroll(factorId));
export const mfaRetryPersistence = () => factorCommand(() => operations.mfaRetryPersistence());

export function resetDevice(expectedDeviceId: string): Promise<AppInfo> {
  return operations.resetDevice(expectedDeviceId);
}

export function saveAccountExport(content: string): Promise<unknown> {
  return operations.saveAccountExport(content);
}

export function softwareUpdateInfo(): Promise<UpdateInfo> {
  return operations.softwareUpdateInfo();
}

export function softwareUpdateCheck(): Promise<unknown> {
  return operations.softwareUpdateCheck();
}

export function softwareUpdateInstall(version: string, onProgress: (progress: UpdateProgress) => void): Promise<unknown> {
  return operations.softwareUpdateInstall(version, onProgress);
}

/** Hands a session over to the native side; it expires an hour from now unless told otherwise. */
export function sessionSet(session: SessionHandover): Promise<unknown> {
  const expires_at = session.expires_at ?? Math.floor(Date.now() / 1000) + 3600;
  return operations.sessionSet({ access_token: session.access_token, refresh_token: session.refresh_token, expires_at });
}

/** Listens to the "engine" event; the handler receives only its message. */
export function listenEngine(onMessage: (message: string) => void): Promise<() => Promise<void>> {
  return operations.listenEngine(onMessage);
}
