import type { i18n as I18n } from "i18next";
import { I18nextProvider } from "react-i18next";
import { WikiWorkspace } from "../workspace/WikiWorkspace";
import type { GuardSlot } from "./windowClose";

// The shell gives the workspace its texts and a slot for its unsaved-changes
// guard, asked before the window closes; no host actions, so web links in
// the read view open nothing.
export function WorkspaceEntry({ i18n, guardSlot }: { i18n?: I18n; guardSlot?: GuardSlot }) {
  const workspace = <WikiWorkspace guardSlot={guardSlot} />;
  return i18n ? <I18nextProvider i18n={i18n}>{workspace}</I18nextProvider> : workspace;
}
