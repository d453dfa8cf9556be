import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import ControlPanel from "./ControlPanel";
import "./index.css";

createRoot(document.getElementById("root")!).render(
  <StrictMode>
    <ControlPanel />
  </StrictMode>,
);
