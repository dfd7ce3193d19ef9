import { act } from "react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { click, render } from "../../testing/render";
import type { NavigationEntry } from "./navigation";
import { WorkspaceShell } from "./WorkspaceShell";

const NAVIGATION: NavigationEntry[] = [{ name: "Overview", icon: "overview", description: "Your workspace and ad delivery" }];

/** A window whose width can be moved across the shell's narrow breakpoint. */
function fakeWidth(narrow: boolean) {
  const listeners = new Set<() => void>();
  vi.stubGlobal("matchMedia", (query: string) => {
    return {
      query,
      get matches() {
        return query.includes("max-width: 760px") ? narrow : false;
      },
      addEventListener: (_type: string, listener: () => void) => listeners.add(listener),
      removeEventListener: (_type: string, listener: () => void) => listeners.delete(listener),
    };
  });
  return {
    resize(next: boolean) {
      narrow = next;
      act(() => listeners.forEach((listener) => listener()));
    },
  };
}

function shell() {
  return render(
    <WorkspaceShell
      navigation={NAVIGATION}
      activePage="Overview"
      navigate={() => undefined}
      sidebarPromo={{ amount: "€5", claim: () => undefined }}
    />,
  );
}

function sidebar(container: HTMLElement) {
  const toggle = container.querySelector(".sidebar-toggle")!;
  return {
    toggle,
    state: [
      toggle.getAttribute("aria-label"),
      toggle.getAttribute("aria-expanded"),
      container.querySelector(".shell")!.classList.contains("sidebar-collapsed"),
      container.querySelector(".credit-ticket") !== null,
    ],
  };
}

const EXPANDED = ["Collapse sidebar", "true", false, true];
const COLLAPSED = ["Expand sidebar", "false", true, false];

afterEach(() => {
  vi.unstubAllGlobals();
});

describe("workspace shell sidebar", () => {
  it.each([
    ["a wide window", false, EXPANDED, COLLAPSED],
    ["a window at the narrow breakpoint", true, COLLAPSED, EXPANDED],
  ])("in %s starts as its layout shows it, and the toggle flips it", (_name, narrow, first, second) => {
    fakeWidth(narrow);
    const { container, unmount } = shell();
    expect(sidebar(container).state).toEqual(first);
    click(sidebar(container).toggle);
    expect(sidebar(container).state).toEqual(second);
    unmount();
  });

  it("collapses when the window becomes narrow and expands when it widens again", () => {
    const width = fakeWidth(false);
    const { container, unmount } = shell();
    width.resize(true);
    expect(sidebar(container).state).toEqual(COLLAPSED);
    width.resize(false);
    expect(sidebar(container).state).toEqual(EXPANDED);
    unmount();
  });
});

describe("workspace shell footer", () => {
  it("prints the version the pages were built with", () => {
    const { container, unmount } = shell();
    expect(container.querySelector(".footer-version")!.textContent).toBe("v9.8.7");
    unmount();
  });
});
