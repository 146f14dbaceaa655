import { i18n } from "../i18n";

/** The text of `key` in the current language; the given English text where the catalogue has none. */
export function translateText(key: string, english: string, values: Record<string, unknown> = {}): string {
  if (i18n.exists(key)) return i18n.t(key, values) as string;
  return english.replace(/\{\{(\w+)\}\}/g, (match, name: string) => (name in values ? String(values[name]) : match));
}
