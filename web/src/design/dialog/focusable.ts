// The controls Tab may reach inside a container, in document order, counting only those with a
// box on screen.
const CANDIDATES = [
  "button:not([disabled])",
  "a[href]",
  "input:not([disabled])",
  "select:not([disabled])",
  "textarea:not([disabled])",
  "[tabindex]",
].join(",");

export function focusableIn(container: HTMLElement): HTMLElement[] {
  return Array.from(container.querySelectorAll<HTMLElement>(CANDIDATES)).filter(
    (element) => element.getAttribute("tabindex") !== "-1" && !element.matches(":disabled") && element.getClientRects().length > 0,
  );
}
