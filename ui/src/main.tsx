import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import ControlPanel from "./ControlPanel";
import { initPrefs } from "./i18n/prefs";
import "./index.css";

// Language and theme are read once, before the first render.
initPrefs();

createRoot(document.getElementById("root")!).render(
  <StrictMode>
    <ControlPanel />
  </StrictMode>,
);
