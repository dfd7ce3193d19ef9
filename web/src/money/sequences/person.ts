// What a person does and reads in one tab: the controls are found by what they say, as a person
// finds them, and a control that is not there or not enabled is a step the person cannot take.
import { act } from "react";
import { typeInto } from "../../testing/render";
import { factorCode, nextCodeStep } from "../../testing/stand-in";
import { shareClock } from "./world";
import { settle } from "../../testing/workspace-page";
import type { MoneyAction } from "./network";
import type { Provider, View } from "./steps";

const WITHDRAWAL_BUTTONS = ["Confirm previous withdrawal", "Request withdrawal ↗"];
const BUDGET_BUTTONS = ["Continue previous request", "Continue to Stripe", "Continue to Whop", "Add test budget"];
const REFUND_BUTTONS = ["Confirm previous refund", "Request refund"];
const RECOVERY_BUTTONS = ["Confirm previous withdrawal", "Continue previous request", "Confirm previous refund"];

function buttonIn(within: ParentNode | null | undefined, names: readonly string[]): HTMLButtonElement | null {
  if (!within) return null;
  return [...within.querySelectorAll("button")].find((button) => names.includes(button.textContent?.trim() ?? "")) ?? null;
}

async function press(button: HTMLButtonElement | null): Promise<boolean> {
  if (button === null || button.disabled) return false;
  act(() => button.click());
  await settle();
  return true;
}

export const openDialog = (page: HTMLElement, kind: "budget" | "refund" | "policy") =>
  page.querySelector<HTMLDialogElement>(`dialog.${kind}-dialog`);

export function withdrawalForm(page: HTMLElement): HTMLFormElement | null {
  return [...page.querySelectorAll("form")].find((form) => form.querySelector("h2")?.textContent === "Request a withdrawal" && form.querySelector("select") !== null) ?? null;
}

/** The form a submit or an amount goes to: an open money dialog first, else the withdrawal form. */
function activeForm(page: HTMLElement): { root: HTMLElement; action: MoneyAction; buttons: readonly string[] } | null {
  const budget = openDialog(page, "budget");
  if (budget) {
    const checkout = budget.querySelector("h2")?.textContent === "Add campaign budget";
    return { root: budget, action: checkout ? "checkout" : "fund_test", buttons: BUDGET_BUTTONS };
  }
  const refund = openDialog(page, "refund");
  if (refund) return { root: refund, action: "refund_request", buttons: REFUND_BUTTONS };
  if (openDialog(page, "policy")) return null;
  const form = withdrawalForm(page);
  return form && { root: form, action: "withdraw", buttons: WITHDRAWAL_BUTTONS };
}

export async function showView(page: HTMLElement, view: View): Promise<boolean> {
  // Nothing behind an open dialog can be reached.
  if (page.querySelector("dialog[open]")) return false;
  const link = page.querySelector<HTMLElement>(`nav [aria-label="${view}"]`);
  if (link === null || (link as HTMLButtonElement).disabled) return false;
  act(() => link.click());
  await settle();
  return true;
}

export async function typeAmount(page: HTMLElement, cents: number): Promise<boolean> {
  const input = activeForm(page)?.root.querySelector<HTMLInputElement>('input[inputmode="decimal"]');
  if (!input || input.disabled) return false;
  typeInto(input, (cents / 100).toFixed(2));
  await settle();
  return true;
}

/** The action the primary button of the open form would send, when it can be pressed. */
export function submittable(page: HTMLElement): MoneyAction | null {
  const form = activeForm(page);
  const button = buttonIn(form?.root, form?.buttons ?? []);
  return form && button && !button.disabled ? form.action : null;
}

export async function submit(page: HTMLElement): Promise<boolean> {
  const form = activeForm(page);
  return press(buttonIn(form?.root, form?.buttons ?? []));
}

// The budget and refund buttons are on the Campaigns tab: the person goes there first.
async function onCampaigns(page: HTMLElement): Promise<boolean> {
  if (page.querySelector("dialog[open]")) return false;
  if (page.querySelector('nav [aria-current="page"]')?.getAttribute("aria-label") !== "Campaigns") await showView(page, "Campaigns");
  return true;
}

export async function openBudget(page: HTMLElement, checkout: boolean): Promise<boolean> {
  if (!(await onCampaigns(page))) return false;
  return press(buttonIn(page, checkout ? ["Stripe test checkout", "Test checkout"] : ["Add test budget"]));
}

export async function openRefund(page: HTMLElement): Promise<boolean> {
  if (!(await onCampaigns(page))) return false;
  return press(buttonIn(page, ["Refund unused budget"]));
}

/** Chooses how to pay in an open checkout dialog; an option it does not offer cannot be chosen. */
export async function chooseProvider(page: HTMLElement, provider: Provider): Promise<boolean> {
  const select = openDialog(page, "budget")?.querySelector<HTMLSelectElement>("select");
  const option = select?.querySelector<HTMLOptionElement>(`option[value="${provider}"]`);
  if (!select || select.disabled || !option || option.disabled) return false;
  act(() => {
    Object.getOwnPropertyDescriptor(HTMLSelectElement.prototype, "value")!.set!.call(select, provider);
    select.dispatchEvent(new Event("change", { bubbles: true }));
  });
  await settle();
  return true;
}

/**
 * Completes "Verify it's you" with the code the authenticator shows now, and goes back to the
 * task; false when the tab shows no such dialog.
 */
export async function verifyIt(page: HTMLElement, factor: string): Promise<boolean> {
  const dialog = () => page.querySelector<HTMLDialogElement>("dialog.step-up");
  const input = dialog()?.querySelector<HTMLInputElement>('input[inputmode="numeric"]');
  if (!input || input.disabled) return false;
  // A code of a step already used is refused: each verification waits for the next one.
  shareClock(await nextCodeStep());
  typeInto(input, await factorCode(factor));
  await settle();
  if (!(await press(buttonIn(dialog(), ["Verify code"])))) return false;
  await settle();
  const back = [...(dialog()?.querySelectorAll("button") ?? [])].find((button) => button.textContent?.startsWith("Back to ")) ?? null;
  return press(back);
}

export async function closeDialog(page: HTMLElement): Promise<boolean> {
  return press(buttonIn(page.querySelector("dialog[open]"), ["Close budget", "Close refund", "Not now", "Stay here"]));
}

/** Agrees to the Terms in the review the page opened. */
export async function agree(page: HTMLElement): Promise<boolean> {
  const dialog = openDialog(page, "policy");
  const box = dialog?.querySelector<HTMLInputElement>('input[type="checkbox"]');
  if (!dialog || !box || box.disabled) return false;
  if (!box.checked) {
    act(() => box.click());
    await settle();
  }
  return press(buttonIn(dialog, ["Agree"]));
}

// What the person reads.

export const alerts = (page: HTMLElement) => [...page.querySelectorAll('[role="alert"]')].map((element) => element.textContent ?? "");

export const pageText = (page: HTMLElement) => page.textContent ?? "";

/** The "Available: €…" figure of the withdrawal form, in micros; null when no form shows one. */
export function shownAvailable(page: HTMLElement): number | null {
  const match = /Available: €([\d,]+\.\d\d)\./.exec(withdrawalForm(page)?.textContent ?? "");
  return match ? Math.round(Number(match[1].replace(/,/g, "")) * 100) * 10_000 : null;
}

/** The recovery button a form shows for a saved request, if any. */
export function recoveryOffered(page: HTMLElement): string | null {
  return buttonIn(page, RECOVERY_BUTTONS)?.textContent?.trim() ?? null;
}
