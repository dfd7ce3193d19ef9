import { act } from "react";
import { describe, expect, it, vi } from "vitest";
import { click, render } from "../../testing/render";
import { matchEntries, type NavigationEntry } from "./navigation";
import { WorkspaceSearch } from "./WorkspaceSearch";

const NAVIGATION: NavigationEntry[] = [
  { name: "Overview", icon: "overview", description: "Your workspace and ad delivery" },
  { name: "Campaigns", icon: "campaign", description: "Create ads, manage campaigns and budgets" },
  { name: "Earnings", icon: "wallet", description: "Balances, display history and withdrawals" },
];

const press = (key: string, init: KeyboardEventInit = {}, target: EventTarget = document) =>
  act(() => {
    target.dispatchEvent(new KeyboardEvent("keydown", { key, bubbles: true, cancelable: true, ...init }));
  });

describe("workspace search", () => {
  it.each([
    ["", ["Overview", "Campaigns", "Earnings"]],
    ["  BUDGETS ", ["Campaigns"]],
    ["overview your", ["Overview"]],
    ["nothing", []],
  ])("query %j matches %j", (query, names) => {
    expect(matchEntries(NAVIGATION, query).map((entry) => entry.name)).toEqual(names);
  });

  it("Control-K focuses the input unless a modal dialog is open", () => {
    const { container, unmount } = render(<WorkspaceSearch navigation={NAVIGATION} navigate={() => undefined} />);
    const input = container.querySelector("input")!;
    const dialog = document.createElement("dialog");
    dialog.setAttribute("open", "");
    document.body.append(dialog);
    press("k", { ctrlKey: true });
    expect(document.activeElement).not.toBe(input);
    dialog.remove();
    press("k", { ctrlKey: true });
    expect(document.activeElement).toBe(input);
    unmount();
  });

  it("arrows wrap through the results and choosing one navigates and clears", () => {
    const navigate = vi.fn();
    const { container, unmount } = render(<WorkspaceSearch navigation={NAVIGATION} navigate={navigate} />);
    const input = container.querySelector("input")!;
    act(() => input.focus());
    const results = () => Array.from(container.querySelectorAll<HTMLButtonElement>(".search-result"));
    expect(results()).toHaveLength(3);
    press("ArrowUp", {}, input);
    expect(document.activeElement).toBe(results()[2]);
    press("ArrowDown", {}, document.activeElement!);
    expect(document.activeElement).toBe(results()[0]);
    click(results()[1]);
    expect(navigate).toHaveBeenCalledWith("Campaigns");
    expect(input.value).toBe("");
    expect(container.querySelector(".search-results")).toBeNull();
    unmount();
  });
});
