// How long a direct action request may take before it is aborted: payment-provider round trips are slow,
// previews compute, everything else should answer quickly.
import { pageTimers, type Timers } from "./timers";

const PROVIDER_ACTIONS: ReadonlySet<string> = new Set(["payout_refresh", "payout_onboard", "checkout", "refund_request"]);

export function actionTimeoutMs(action: string): number {
  if (PROVIDER_ACTIONS.has(action)) return 75_000;
  if (action.startsWith("preview_")) return 35_000;
  return 25_000;
}

/** A signal that aborts after `ms` on the given timers (the page's own: a fake clock in the page drives them too). */
export function abortAfter(ms: number, timers: Timers = pageTimers): { signal: AbortSignal; cancel(): void } {
  const controller = new AbortController();
  const timer = timers.setTimeout(() => controller.abort(), ms);
  return { signal: controller.signal, cancel: () => timers.clearTimeout(timer) };
}
