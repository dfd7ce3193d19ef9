import { act } from "react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { WorkspaceBoundary } from "../../app/WorkspaceBoundary";
import { render, type Rendered } from "../../testing/render";
import { button, region } from "../../testing/workspace-page";
import { kStartedMark, StartedMark } from "./start-marks";

let view: Rendered | null = null;

afterEach(() => {
  view?.unmount();
  view = null;
  performance.clearMarks();
  vi.restoreAllMocks();
});

const started = () => performance.getEntriesByName(kStartedMark, "mark").length;

// The desktop app confirms a start on this mark: a workspace whose first render fails has not
// started, though the recovery panel shows.
describe("the start mark", () => {
  it("comes once the workspace has committed, not while the boundary shows its recovery panel", () => {
    vi.spyOn(console, "error").mockImplementation(() => undefined);
    let failing = true;
    function Workspace() {
      if (failing) throw new Error("items.includes is not a function");
      return <p>The workspace</p>;
    }
    view = render(
      <WorkspaceBoundary>
        <StartedMark>
          <Workspace />
        </StartedMark>
      </WorkspaceBoundary>,
    );
    expect(region("Workspace recovery")).not.toBeNull();
    expect(started()).toBe(0);

    failing = false;
    act(() => button("Retry opening workspace", region("Workspace recovery")!)!.click());
    expect(view.container.textContent).toBe("The workspace");
    expect(started()).toBe(1);
  });

  it("is set once however often the workspace mounts", () => {
    view = render(
      <StartedMark>
        <p>The workspace</p>
      </StartedMark>,
    );
    view.unmount();
    view = render(
      <StartedMark>
        <p>The workspace</p>
      </StartedMark>,
    );
    expect(started()).toBe(1);
  });
});
