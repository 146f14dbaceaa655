// The texts are initialised when ../i18n is first evaluated, before the
// first render.
import "./i18n";
import "./theme.css";
import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import { AppShell } from "./app/AppShell";

createRoot(document.getElementById("root")!).render(
  <StrictMode>
    <AppShell />
  </StrictMode>,
);
