// The marks the desktop app reads from the page's start.

// The workspace's script has run and committed its first render. Set at once, without waiting
// for a frame: a hidden window may draw none, and the desktop app confirms a start on it.
export const kStartedMark = "workspace-started";
// The mark start-up is measured to: set once the first frame with the workspace drawn is on
// the screen (the task after the frame that follows React's first commit).
export const kFirstPaintMark = "workspace-first-paint";

export function markStarted(): void {
  performance.mark(kStartedMark);
}

export function markFirstPaint(): void {
  requestAnimationFrame(() => {
    setTimeout(() => performance.mark(kFirstPaintMark), 0);
  });
}
