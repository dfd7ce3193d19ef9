// Types of faults.mjs for the workspace's tests, which fault one request at a time.

/** A fault for the next request to `route` (and `action`, for the action route). */
export function queueFault(fault: { route: string; action?: string; [name: string]: unknown }): number;

/** Forgets every queued fault. */
export function resetFaults(): void;
