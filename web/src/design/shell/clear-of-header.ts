// The page scrolls under the shell's sticky header, which covers the top of the window by its
// height.

/** Turns the page so that the element lies whole between the header and the window's foot. */
export function scrollClearOfHeader(element: Element): void {
  const { top, bottom } = element.getBoundingClientRect();
  const covered = parseFloat(getComputedStyle(document.documentElement).getPropertyValue("--workspace-header-height")) || 0;
  if (top < covered) window.scrollBy(0, top - covered);
  else if (bottom > window.innerHeight) window.scrollBy(0, bottom - window.innerHeight);
}
