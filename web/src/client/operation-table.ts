// The table of operations the pages ask of where they run, shared by the desktop side and the
// browser side that each back it.
import type { Action } from "./actions";
import type { AppInfo, OfferRequest, Preferences, UpdateInfo, UpdateProgress } from "./types";

export interface Session {
  access_token: string;
  refresh_token: string;
  expires_at: number;
}

export interface Operations {
  /** Start-up: the app info, and whatever the page needs before the workspace reads it. */
  start(): Promise<AppInfo>;
  appInfo(): Promise<AppInfo>;
  /** Resolves with the action's reply, rejects with its error text. */
  apiCall(action: Action, payload: Readonly<Record<string, unknown>>): Promise<unknown>;
  /** "finished" once the person is signed in here; "leaving" when the page is left to sign in. */
  googleSignIn(): Promise<"finished" | "leaving">;
  googleCancel(): Promise<unknown>;
  /** True when the server confirmed the revocation or had none to do. */
  signOut(): Promise<boolean>;
  retrySignOut(): Promise<boolean>;
  /** True when an earlier load of the page left sign-outs the server has not confirmed; retrySignOut retries them. */
  signOutPending(): Promise<boolean>;
  setPreferences(preferences: Preferences): Promise<unknown>;
  openPaymentLink(url: string): Promise<unknown>;
  takeOfferRequest(): Promise<OfferRequest | null>;
  setDeveloperEnvironment(environment: "development" | "production"): Promise<unknown>;
  mfaList(): Promise<unknown>;
  mfaEnroll(friendlyName: string): Promise<unknown>;
  mfaChallenge(factorId: string): Promise<unknown>;
  mfaVerify(factorId: string, challengeId: string, code: string): Promise<unknown>;
  mfaUnenroll(factorId: string): Promise<unknown>;
  mfaRetryPersistence(): Promise<unknown>;
  resetDevice(expectedDeviceId: string): Promise<AppInfo>;
  saveAccountExport(content: string): Promise<unknown>;
  softwareUpdateInfo(): Promise<UpdateInfo>;
  softwareUpdateCheck(): Promise<unknown>;
  softwareUpdateInstall(version: string, onProgress: (progress: UpdateProgress) => void): Promise<unknown>;
  sessionSet(session: Session): Promise<unknown>;
  /** Delivers each engine message; resolves with the function that stops listening. */
  listenEngine(onMessage: (message: string) => void): Promise<() => Promise<void>>;
}
