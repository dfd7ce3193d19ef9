// The operations the pages ask of where they run, as one table under the command wrappers. Inside
// the application each is a native command (desktop-operations.ts); browser mode backs the same
// table with direct requests. The table is chosen once, when the page loads.
import type { Action } from "./actions";
import { desktopOperations } from "./desktop-operations";
import type { AppInfo, OfferRequest, Preferences, UpdateInfo, UpdateProgress } from "./types";

export interface Session {
  access_token: string;
  refresh_token: string;
  expires_at: number;
}

export interface Operations {
  appInfo(): Promise<AppInfo>;
  /** Resolves with the action's reply, rejects with its error text. */
  apiCall(action: Action, payload: Readonly<Record<string, unknown>>): Promise<unknown>;
  /** Resolves once the person is signed in. */
  googleSignIn(): Promise<void>;
  googleCancel(): Promise<unknown>;
  /** True when the server confirmed the revocation or had none to do. */
  signOut(): Promise<boolean>;
  retrySignOut(): Promise<boolean>;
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

export const operations: Operations = desktopOperations;
