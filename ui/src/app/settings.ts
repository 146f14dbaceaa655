// The desktop settings record as the five desktop commands exchange it,
// camelCase throughout and always sent whole.
import type { DesktopSettings, LlmSettings } from "../contract/records.gen";
import { invoke } from "../ipc";
import { callCommand } from "../wikiClient";

export type { DesktopSettings, LlmSettings, SavedSettings } from "../contract/records.gen";

export const desktopCommands = {
  getSettings: () => callCommand(invoke, "wiki_app_get_settings"),
  settingsPath: () => callCommand(invoke, "wiki_app_settings_path"),
  saveSettings: (settings: DesktopSettings) =>
    callCommand(invoke, "wiki_app_save_settings", { settings }),
  testLlm: (settings: LlmSettings) => callCommand(invoke, "wiki_app_test_llm", { settings }),
  restart: () => callCommand(invoke, "wiki_app_restart"),
};

/** Enabled, with base URL, model and key each non-blank. */
export function isLlmReady(settings: DesktopSettings | null): boolean {
  if (settings === null || !settings.llm.enabled) return false;
  const { baseUrl, model, apiKey } = settings.llm;
  return [baseUrl, model, apiKey].every((text) => text.trim() !== "");
}
