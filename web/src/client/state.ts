// The command client's state, one instance per page. The app info is the one read at start-up;
// the workspace's later app_info calls leave it. The two counters only go up: the sign-in epoch
// moves whenever the signed-in identity may have changed and notifies its subscribers; the client
// generation moves with every new backend client and every sign-out. Replies captured under an
// older value are made harmless. The backend client and the payment-link registry of browser mode
// belong here too.
import { useSyncExternalStore } from "react";
import type { AppInfo } from "./types";

let appInfo: AppInfo | null = null;
let signInEpoch = 0;
let clientGeneration = 0;
const subscribers = new Set<() => void>();

export function getAppInfo(): AppInfo | null {
  return appInfo;
}

export function setAppInfo(info: AppInfo): void {
  appInfo = info;
}

export function getSignInEpoch(): number {
  return signInEpoch;
}

export function subscribeSignInEpoch(callback: () => void): () => void {
  subscribers.add(callback);
  return () => {
    subscribers.delete(callback);
  };
}

export function raiseSignInEpoch(): void {
  signInEpoch += 1;
  for (const callback of [...subscribers]) callback();
}

export function getClientGeneration(): number {
  return clientGeneration;
}

export function raiseClientGeneration(): void {
  clientGeneration += 1;
}

/** The current sign-in epoch; re-renders the component whenever it moves. */
export function useSignInEpoch(): number {
  return useSyncExternalStore(subscribeSignInEpoch, getSignInEpoch);
}
