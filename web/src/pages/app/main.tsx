import { createRoot } from "react-dom/client";
import "../../design";

// The workspace renders into this root.
createRoot(document.getElementById("root")!).render(null);
