// Re-runs the entrance animation of a page's top-level blocks.
const REVEALED = [
  ":scope > .page-heading",
  ":scope > .page-statuses",
  ":scope > .panel",
  ":scope > .stats > *",
  ":scope .overview-grid > *",
  ":scope .campaign-grid > *",
  ":scope .earnings-grid > *",
  ":scope .offers-grid > *",
  ":scope .support-layout > *",
].join(",");

export function reveal(content: HTMLElement): void {
  const elements = Array.from(content.querySelectorAll<HTMLElement>(REVEALED));
  for (const element of elements) element.classList.remove("reveal");
  void content.offsetHeight;
  elements.forEach((element, index) => {
    element.style.setProperty("--reveal-i", String(Math.min(index, 16)));
    element.classList.add("reveal");
  });
}
