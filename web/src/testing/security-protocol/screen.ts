// What a person sees of the Security section and can use: read from the page as it stands, so
// that a generated step is always one the page offers.

/** The states in which the page must offer a way out, named by what the person sees. */
export type ScreenState =
  | "add dialog"
  | "removal dialog"
  | "enrolment on screen"
  | "pending commit"
  | "expired setup"
  | "cancel unconfirmed"
  | "sign-in prompt"
  | "at rest";

/**
 * The controls counted as a way out in each state: pressed, each leaves, or goes on to the next
 * step of the set-up. A status check is none, nor is Escape. At rest nothing is asked: the person
 * can leave the tab.
 */
export const WAY_OUT: Readonly<Record<ScreenState, readonly string[]>> = {
  "add dialog": ["Cancel", "Not now"],
  "removal dialog": ["Keep authenticator"],
  "enrolment on screen": ["Cancel", "Not now"],
  "pending commit": ["Retry saving authenticator"],
  "expired setup": ["Remove expired setup"],
  "cancel unconfirmed": ["Cancel setup"],
  "sign-in prompt": ["Sign in again"],
  "at rest": [],
};

const openDialogs = () => [...document.querySelectorAll<HTMLDialogElement>("dialog[open]")];

/** Where the person can act: the topmost open dialog (a modal one makes the rest inert), else the page. */
export function scope(): ParentNode {
  return openDialogs().at(-1) ?? document.body;
}

const outsideDialogs = (element: Element) => element.closest("dialog") === null;

function inScope<T extends Element>(selector: string): T[] {
  const within = scope();
  const all = [...within.querySelectorAll<T>(selector)];
  return within === document.body ? all.filter(outsideDialogs) : all;
}

export const label = (button: HTMLButtonElement) => button.textContent?.trim() ?? "";

export function button(name: string): HTMLButtonElement | null {
  return [...document.querySelectorAll("button")].find((candidate) => label(candidate) === name) ?? null;
}

export function enabledButtons(): HTMLButtonElement[] {
  return inScope<HTMLButtonElement>("button").filter((button) => !button.disabled);
}

export interface ShownSelect {
  name: string;
  element: HTMLSelectElement;
}

/** The enabled selects with more than one option, by the label of their field. */
export function enabledSelects(): ShownSelect[] {
  return inScope<HTMLSelectElement>("select")
    .filter((element) => !element.disabled && element.options.length > 1)
    .map((element) => ({ name: element.closest(".form-field")?.querySelector("label")?.textContent?.trim() ?? "select", element }));
}

export function codeField(): HTMLInputElement | null {
  return inScope<HTMLInputElement>('input[autocomplete="one-time-code"]').find((input) => !input.disabled) ?? null;
}

export function topDialog(): HTMLDialogElement | null {
  return openDialogs().at(-1) ?? null;
}

export function screenState(): ScreenState {
  const dialog = topDialog();
  if (dialog?.classList.contains("security-add")) return "add dialog";
  if (dialog?.classList.contains("security-remove")) return "removal dialog";
  if (document.querySelector("[data-sign-in-prompt]")) return "sign-in prompt";
  if (document.querySelector(".security-enrollment")) return "enrolment on screen";
  if (document.querySelector(".security-commit")) return "pending commit";
  if (document.querySelector(".security-expired")) return "expired setup";
  if (document.querySelector(".security-cancel")) return "cancel unconfirmed";
  return "at rest";
}

export const pageText = () => document.body.textContent ?? "";

/** What is shown, to tell whether a press changed anything. */
export const shown = () => document.body.innerHTML;

/** The texts of the page's elements, each once, to tell which appeared with a step. */
export function shownTexts(): Set<string> {
  const texts = new Set<string>();
  for (const element of document.body.querySelectorAll("p, span, [role]")) {
    if (element.textContent) texts.add(element.textContent.trim());
  }
  return texts;
}
