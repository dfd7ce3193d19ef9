// The marks the desktop app reads from the page's start.
import { useLayoutEffect, type ReactNode } from "react";

// The workspace's script has run and the workspace itself (not the error boundary's recovery
// panel) has committed its first render. Set at once, without waiting for a frame: a hidden
// window may draw none, and the desktop app confirms a start on it.
export const kStartedMark = "workspace-started";
// The mark start-up is measured to: set once the first frame with the workspace drawn is on
// the screen (the task after the frame that follows React's first commit).
export const kFirstPaintMark = "workspace-first-paint";

/** Around the workspace, inside its error boundary: marks the start once its tree commits. */
export function StartedMark({ children }: { children: ReactNode }) {
  useLayoutEffect(() => {
    if (performance.getEntriesByName(kStartedMark, "mark").length === 0) performance.mark(kStartedMark);
  }, []);
  return children;
}

export function markFirstPaint(): void {
  requestAnimationFrame(() => {
    setTimeout(() => performance.mark(kFirstPaintMark), 0);
  });
}
