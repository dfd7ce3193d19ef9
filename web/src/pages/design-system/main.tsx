import { createRoot } from "react-dom/client";
import "../../design/styles/tokens.css";

createRoot(document.getElementById("root")!).render(null);
