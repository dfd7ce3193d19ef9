// Two counters that only go up. The sign-in epoch moves whenever the signed-in identity may have
// changed and notifies its subscribers; the client generation moves with every new backend client
// and every sign-out. Replies captured under an older value are made harmless.
import { useSyncExternalStore } from "react";

let signInEpoch = 0;
let clientGeneration = 0;
const subscribers = new Set<() => void>();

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
