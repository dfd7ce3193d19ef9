// How long a direct action request may take before it is aborted: payment-provider round trips are slow,
// previews compute, everything else should answer quickly.
const PROVIDER_ACTIONS: ReadonlySet<string> = new Set(["payout_refresh", "payout_onboard", "checkout", "refund_request"]);

export function actionTimeoutMs(action: string): number {
  if (PROVIDER_ACTIONS.has(action)) return 75_000;
  if (action.startsWith("preview_")) return 35_000;
  return 25_000;
}

/** A signal that aborts after `ms` on the page's timers (a fake clock in the page drives it too). */
export function abortAfter(ms: number): { signal: AbortSignal; cancel(): void } {
  const controller = new AbortController();
  const timer = setTimeout(() => controller.abort(), ms);
  return { signal: controller.signal, cancel: () => clearTimeout(timer) };
}
