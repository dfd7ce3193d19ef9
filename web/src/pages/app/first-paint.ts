// The mark start-up is measured to: set once the first frame with the workspace drawn is on
// the screen (the task after the frame that follows React's first commit).
export const kFirstPaintMark = "workspace-first-paint";

export function markFirstPaint(): void {
  requestAnimationFrame(() => {
    setTimeout(() => performance.mark(kFirstPaintMark), 0);
  });
}
