import { act, useState } from "react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { render, type Rendered } from "../testing/render";
import { button, region } from "../testing/workspace-page";
import { WorkspaceBoundary } from "./WorkspaceBoundary";

let view: Rendered | null = null;

afterEach(() => {
  view?.unmount();
  view = null;
  vi.restoreAllMocks();
});

describe("the workspace's error boundary", () => {
  it("shows the recovery texts for an exception while rendering; its retry mounts the workspace afresh", () => {
    // React reports a caught render error on the console as well.
    vi.spyOn(console, "error").mockImplementation(() => undefined);
    let failing = true;
    const mounts: string[] = [];
    function Workspace() {
      const [made] = useState(() => `mount ${mounts.length + 1}`);
      if (failing) throw new Error("items.includes is not a function");
      mounts.push(made);
      return <p>{`The workspace, ${made}`}</p>;
    }
    view = render(
      <WorkspaceBoundary>
        <Workspace />
      </WorkspaceBoundary>,
    );
    const recovery = region("Workspace recovery");
    expect(recovery?.querySelector("h2")?.textContent).toBe("Your workspace could not open.");
    expect(recovery?.querySelector('[role="alert"]')?.textContent).not.toBe("");
    expect(button("Sign out", recovery!)).toBeNull();

    failing = false;
    act(() => button("Retry opening workspace", recovery!)!.click());
    expect(region("Workspace recovery")).toBeNull();
    expect(view.container.textContent).toMatch(/^The workspace, mount \d+$/);
  });
});
