import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import { Catalogue } from "./Catalogue";
import "./catalogue.css";

createRoot(document.getElementById("root")!).render(
  <StrictMode>
    <Catalogue />
  </StrictMode>,
);
