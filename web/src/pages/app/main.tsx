import { flushSync } from "react-dom";
import { createRoot } from "react-dom/client";
import "../../design";
import { App } from "../../app/App";
import { markFirstPaint, markStarted } from "./start-marks";

// The workspace renders into this root; its first commit happens here, so that the marks
// follow it.
const root = createRoot(document.getElementById("root")!);
flushSync(() => root.render(<App />));
markStarted();
markFirstPaint();
