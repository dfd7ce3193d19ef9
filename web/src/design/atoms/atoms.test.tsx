import { describe, expect, it, vi } from "vitest";
import { click, render } from "../../testing/render";
import { Field, Notice } from "../molecules/molecules";
import { Icon } from "../icons/Icon";
import { Badge, Button, Input, Toggle } from "./atoms";

describe("atoms and molecules", () => {
  it("Button carries its variant and size classes and defaults to type button", () => {
    const { container, unmount } = render(<Button variant="text" size="lg">Go</Button>);
    const button = container.querySelector("button")!;
    expect(button.className).toBe("button button--text button--lg text-button");
    expect(button.type).toBe("button");
    unmount();
  });

  it("Badge renders its label as text", () => {
    const { container, unmount } = render(<Badge tone="danger">{"<b>x</b>"}</Badge>);
    expect(container.querySelector(".badge-label")!.textContent).toBe("<b>x</b>");
    expect(container.querySelector("b")).toBeNull();
    unmount();
  });

  it("Toggle reports the opposite value", () => {
    const change = vi.fn();
    const { container, unmount } = render(<Toggle checked={false} onCheckedChange={change} aria-label="Sound" />);
    const toggle = container.querySelector("button")!;
    expect(toggle.getAttribute("role")).toBe("switch");
    expect(toggle.getAttribute("aria-checked")).toBe("false");
    click(toggle);
    expect(change).toHaveBeenCalledWith(true);
    unmount();
  });

  it.each([
    ["help", { help: "Keep it short." }, "field-help", null],
    ["an error", { error: "Use https://." }, "field-help field-error", "alert"],
  ])("Field links its control to %s", (_name, props, className, role) => {
    const { container, unmount } = render(
      <Field label="Headline" {...props}>
        <Input aria-describedby="other" />
      </Field>,
    );
    const input = container.querySelector("input")!;
    const description = container.querySelector("p")!;
    expect(container.querySelector("label")!.htmlFor).toBe(input.id);
    expect(description.id).toBe(`${input.id}-description`);
    expect(input.getAttribute("aria-describedby")).toBe(`other ${description.id}`);
    expect(description.className).toBe(className);
    expect(description.getAttribute("role")).toBe(role);
    expect(input.hasAttribute("aria-invalid")).toBe(role === "alert");
    unmount();
  });

  it.each([
    ["error", "Dismiss error", "alert"],
    ["success", "Dismiss message", "status"],
  ] as const)("a dismissible %s notice is named %s", (tone, label, role) => {
    const onDismiss = vi.fn();
    const { container, unmount } = render(<Notice tone={tone} onDismiss={onDismiss}>Saved.</Notice>);
    expect(container.firstElementChild!.getAttribute("role")).toBe(role);
    click(container.querySelector(`button[aria-label="${label}"]`));
    expect(onDismiss).toHaveBeenCalled();
    unmount();
  });

  it("Icon draws both duo-icons layers with React property names", () => {
    const errors = vi.spyOn(console, "error").mockImplementation(() => undefined);
    const { container, unmount } = render(<Icon name="warning" size="lg" />);
    const svg = container.querySelector("svg")!;
    expect(svg.getAttribute("aria-hidden")).toBe("true");
    expect(svg.getAttribute("focusable")).toBe("false");
    expect(svg.querySelector(".duoicon-secondary-layer")!.getAttribute("opacity")).toBe(".3");
    expect(svg.querySelector(".duoicon-primary-layer")).not.toBeNull();
    expect(errors).not.toHaveBeenCalled();
    errors.mockRestore();
    unmount();
  });

  it("the logo is the icon file, decorative and not draggable", () => {
    const { container, unmount } = render(<Icon name="logo" />);
    const image = container.querySelector("img")!;
    expect(image.className).toBe("icon brand-icon");
    expect(image.getAttribute("alt")).toBe("");
    expect(image.getAttribute("draggable")).toBe("false");
    expect(image.getAttribute("src")).toMatch(/app-icon.*\.png$/);
    unmount();
  });
});
