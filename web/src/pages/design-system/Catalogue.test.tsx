import { describe, expect, it } from "vitest";
import { render } from "../../testing/render";
import { Catalogue } from "./Catalogue";

describe("catalogue sections", () => {
  it("label and title each section in order", () => {
    const { container, unmount } = render(<Catalogue />);
    const sections = [...container.querySelectorAll("section.catalog-section")].map((section) => [
      section.id,
      section.querySelector(".section-label")!.textContent,
      section.querySelector("h2")!.textContent,
    ]);
    expect(sections).toEqual([
      ["catalog-foundations", "01 / Foundations", "Start with the essentials."],
      ["catalog-atoms", "02 / Atoms", "Small pieces, familiar behavior."],
      ["catalog-molecules", "03 / Molecules", "Compose once. Reuse everywhere."],
      ["catalog-organisms", "04 / Organisms", "Complete sections, built from the same pieces."],
      ["catalog-templates", "05 / Templates → Pages", "The same workspace, every time."],
    ]);
    unmount();
  });
});
