// The page scrolls under the shell's sticky header, which covers as much of the window as the
// page's scroll padding says.

/** Scrolls the element into view unless it lies whole between the header and the window's foot. */
export function scrollClearOfHeader(element: Element): void {
  const { top, bottom } = element.getBoundingClientRect();
  const covered = parseFloat(getComputedStyle(document.documentElement).scrollPaddingTop) || 0;
  if (top < covered || bottom > window.innerHeight) element.scrollIntoView({ block: "nearest" });
}
