import { flushSync } from "react-dom";
import { createRoot } from "react-dom/client";
import "../../design";
import { App } from "../../app/App";
import { WorkspaceBoundary } from "../../app/WorkspaceBoundary";
import { markFirstPaint } from "./first-paint";

// The workspace renders into this root under its error boundary; its first commit happens here,
// so that the first-paint mark follows it.
const root = createRoot(document.getElementById("root")!);
flushSync(() =>
  root.render(
    <WorkspaceBoundary>
      <App />
    </WorkspaceBoundary>,
  ),
);
markFirstPaint();
