import { flushSync } from "react-dom";
import { createRoot } from "react-dom/client";
import "../../design";
import { App } from "../../app/App";
import { WorkspaceBoundary } from "../../app/WorkspaceBoundary";
import { markFirstPaint, StartedMark } from "./start-marks";

// The workspace renders into this root under its error boundary; its first commit happens here,
// so that the marks follow it.
const root = createRoot(document.getElementById("root")!);
flushSync(() =>
  root.render(
    <WorkspaceBoundary>
      <StartedMark>
        <App />
      </StartedMark>
    </WorkspaceBoundary>,
  ),
);
markFirstPaint();
