// The languages that the code-block control offers, and what a choice in it
// means for the block.

export const CODE_LANGUAGES = [
  "text",
  "ts",
  "js",
  "tsx",
  "jsx",
  "python",
  "rust",
  "json",
  "markdown",
  "bash",
  "powershell",
  "sql",
  "yaml",
] as const;

export const CUSTOM_LANGUAGE = "__custom__";

export function isOfferedLanguage(language: string): boolean {
  return (CODE_LANGUAGES as readonly string[]).includes(language);
}

/** The option that the select shows for the block's language. */
export function selectValueFor(language: string): string {
  return isOfferedLanguage(language) ? language : CUSTOM_LANGUAGE;
}

/** The language a block gets: the text trimmed, "text" when blank. */
export function languageToApply(text: string): string {
  return text.trim() || "text";
}

/**
 * What a choice in the select does: "Custom..." only empties the input (the
 * block keeps its language until something is typed), any other option is
 * applied.
 */
export function selectChoice(value: string): { codeLanguage: string; apply?: string } {
  return value === CUSTOM_LANGUAGE ? { codeLanguage: "" } : { codeLanguage: value, apply: value };
}

/** Typing in the input: shown as typed, applied unless blank. */
export function typedLanguage(text: string): { codeLanguage: string; apply?: string } {
  return text.trim() === "" ? { codeLanguage: text } : { codeLanguage: text, apply: text };
}
