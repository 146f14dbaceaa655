import type { i18n as I18n } from "i18next";
import { I18nextProvider } from "react-i18next";
import { FirstScreen } from "../FirstScreen";

// Until the workspace screen exists, the first screen stands in for it.
export function WorkspaceEntry({ i18n }: { i18n?: I18n }) {
  const workspace = <FirstScreen />;
  return i18n ? <I18nextProvider i18n={i18n}>{workspace}</I18nextProvider> : workspace;
}
