// The desktop settings record as the five desktop commands exchange it,
// camelCase throughout and always sent whole.
import { invoke } from "../ipc";

export interface LlmSettings {
  enabled: boolean;
  baseUrl: string;
  apiKey: string;
  model: string;
  temperature: number;
}

export interface DesktopSettings {
  wikiRoot: string;
  language: string;
  llm: LlmSettings;
}

/** The save's answer: the record as saved, and why the key was not kept
 * when the system keyring refused it. */
export interface SavedSettings extends DesktopSettings {
  apiKeyNotStored?: string;
}

export const desktopCommands = {
  getSettings: () => invoke<DesktopSettings>("wiki_app_get_settings"),
  settingsPath: () => invoke<string>("wiki_app_settings_path"),
  saveSettings: (settings: DesktopSettings) =>
    invoke<SavedSettings>("wiki_app_save_settings", { settings }),
  testLlm: (settings: LlmSettings) => invoke<string>("wiki_app_test_llm", { settings }),
  restart: () => invoke<null>("wiki_app_restart"),
};

/** Enabled, with base URL, model and key each non-blank. */
export function isLlmReady(settings: DesktopSettings | null): boolean {
  if (settings === null || !settings.llm.enabled) return false;
  const { baseUrl, model, apiKey } = settings.llm;
  return [baseUrl, model, apiKey].every((text) => text.trim() !== "");
}
