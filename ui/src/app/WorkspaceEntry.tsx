import type { i18n as I18n } from "i18next";
import { I18nextProvider } from "react-i18next";
import { WikiWorkspace } from "../workspace/WikiWorkspace";

// The shell gives the workspace nothing but its texts: no host actions, so
// web links in the read view open nothing.
export function WorkspaceEntry({ i18n }: { i18n?: I18n }) {
  const workspace = <WikiWorkspace />;
  return i18n ? <I18nextProvider i18n={i18n}>{workspace}</I18nextProvider> : workspace;
}
