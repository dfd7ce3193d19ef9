import { createRoot } from "react-dom/client";
import "../../design";
import { App } from "../../app/App";

// The workspace renders into this root.
createRoot(document.getElementById("root")!).render(<App />);
