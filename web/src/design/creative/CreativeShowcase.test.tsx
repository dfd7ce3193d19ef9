import { describe, expect, it, vi } from "vitest";
import { click, render } from "../../testing/render";
import { CreativeShowcase } from "./CreativeShowcase";

const preview = (container: HTMLElement) => container.querySelector<HTMLElement>(".ad-preview")!;

describe("CreativeShowcase", () => {
  it.each([
    ["#757575", "rgb(255, 255, 255)"],
    ["#767676", "rgb(0, 0, 0)"],
  ])("background %s gives text %s", (color, text) => {
    const { container, unmount } = render(<CreativeShowcase color={color} />);
    expect(preview(container).style.color).toBe(text);
    unmount();
  });

  it("falls back to the default headline and background", () => {
    const { container, unmount } = render(<CreativeShowcase headline="" color="" />);
    expect(preview(container).querySelector("strong")!.textContent).toBe("A little inspiration for your day");
    expect(preview(container).style.background).toBe("rgb(53, 37, 31)");
    unmount();
  });

  it("shows outside text as text, never as markup", () => {
    const headline = '<img src=x onerror="alert(1)">Sale';
    const { container, unmount } = render(<CreativeShowcase headline={headline} />);
    const strong = preview(container).querySelector("strong")!;
    expect(strong.textContent).toBe(headline);
    expect(strong.getAttribute("title")).toBe(headline);
    expect(container.querySelector(".ad-copy img")).toBeNull();
    unmount();
  });

  it("switches style when uncontrolled and ignores choices while disabled", () => {
    const onModeChange = vi.fn();
    const { container, rerender, unmount } = render(<CreativeShowcase onModeChange={onModeChange} />);
    expect(container.querySelector(".ad-preview-menu")).not.toBeNull();
    click(container.querySelector('input[value="card"]'));
    expect(onModeChange).toHaveBeenCalledWith("card");
    expect(container.querySelector(".creative-card-placement .ad-preview-card")).not.toBeNull();
    expect(container.querySelector(".ad-label")!.textContent).toBe("SPONSORED");
    rerender(<CreativeShowcase disabled onModeChange={onModeChange} />);
    click(container.querySelector('input[value="menu"]'));
    expect(onModeChange).toHaveBeenCalledTimes(1);
    unmount();
  });
});
