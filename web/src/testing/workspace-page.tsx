// The whole workspace page in jsdom on the mock bridge, mounted as the page script mounts it, with
// the ways a test reads and presses what a person sees.
import { act } from "react";
import { App } from "../app/App";
import { WorkspaceBoundary } from "../app/WorkspaceBoundary";
import { render, type Rendered } from "./render";

/** After a test: answers what it held and forgets the replies it set. */
export function releaseAndRestore(targets: readonly string[]): void {
  const bridge = window.__mockBridge!;
  for (const target of targets) {
    bridge.release(target);
    bridge.restore(target);
  }
}

export const ACCOUNT = { user_id: "user-1", environment: "test", restricted: false, closure_requested_at: null };
export const PROMO = { can_claim: false, promotion: null, claim: null };

/** Lets every pending reply and the renders it causes run. */
export async function settle(rounds = 8): Promise<void> {
  for (let i = 0; i < rounds; i += 1) await act(() => new Promise((resolve) => setTimeout(resolve, 0)));
}

export async function openWorkspace(): Promise<Rendered> {
  const view = render(
    <WorkspaceBoundary>
      <App />
    </WorkspaceBoundary>,
  );
  await settle();
  return view;
}

export const region = (name: string): HTMLElement | null => document.querySelector(`[aria-label="${name}"]`);

export function button(name: string, within: ParentNode = document): HTMLButtonElement | null {
  return [...within.querySelectorAll("button")].find((element) => element.textContent?.trim() === name) ?? null;
}

/** Presses the named button, which must be there and enabled, and lets the page settle. */
export async function press(name: string, within: ParentNode = document): Promise<void> {
  const target = button(name, within);
  if (target === null) throw new Error(`No button "${name}" on the page.`);
  if (target.disabled) throw new Error(`The button "${name}" is disabled.`);
  act(() => target.click());
  await settle();
}

export const pageText = () => document.body.textContent ?? "";

export const accountBadge = () => document.querySelector(".account-badge")?.textContent ?? "";
