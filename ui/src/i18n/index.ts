// The shared i18next instance of the workspace's texts. It is initialised
// synchronously when this module is first evaluated, so the first render
// already has its language: the copy kept in local storage, else English.
// The desktop settings are the lasting record of the choice; the
// application shell switches to their language once they are loaded.
import i18next from "i18next";
import { initReactI18next } from "react-i18next";
import { en } from "./en";
import { zh } from "./zh";

export type Language = "en" | "zh";

export const LANGUAGE_STORAGE_KEY = "tavo-wiki-language";

/** A text of the current language with its `{{name}}` placeholders filled. */
export type Translate = (key: string, values?: Record<string, unknown>) => string;

function storedLanguage(): string {
  try {
    const stored = window.localStorage.getItem(LANGUAGE_STORAGE_KEY);
    return stored !== null && stored !== "" ? stored : "en";
  } catch {
    // Storage may be refused (a private profile); the settings still decide later.
    return "en";
  }
}

export const i18n = i18next.createInstance();

void i18n.use(initReactI18next).init({
  resources: { en: { translation: en }, zh: { translation: zh } },
  // A stored code without a table falls through to the English texts.
  lng: storedLanguage(),
  fallbackLng: "en",
  // The page layer escapes what it shows; texts carry values as they are.
  interpolation: { escapeValue: false },
  initAsync: false,
  showSupportNotice: false,
});

export const translate: Translate = (key, values) => i18n.t(key, values ?? {}) as string;

/** Switches every screen's texts and keeps the code for the next start. */
export async function switchLanguage(language: Language): Promise<void> {
  await i18n.changeLanguage(language);
  try {
    window.localStorage.setItem(LANGUAGE_STORAGE_KEY, language);
  } catch {
    // Without storage the next start is English until the settings arrive.
  }
}

/** Any code but "zh" is English, as the back end stores it. */
export function languageOf(code: unknown): Language {
  return code === "zh" ? "zh" : "en";
}
