// The records the commands exchange, as the screens read them. Records are
// passed through as the back end sends them (snake_case keys); those the
// screens read field by field have their own type.

export type WikiRecord = Record<string, unknown>;

/** The page record's fields that the screens read. */
export interface Page {
  id: string;
  title: string;
  kind: string;
  content_hash: string;
  has_unanchored_blocks: boolean;
}

/** The unified search's answer. `has_more`: a page or block beyond `limit`
 * matched too; `next_limit` is the limit that asks for them, null once
 * `limit` is the largest. */
export interface UnifiedSearchResult {
  pages: Page[];
  blocks: WikiRecord[];
  has_more: boolean;
  limit: number;
  next_limit?: number | null;
}

export interface LlmSettings {
  enabled: boolean;
  baseUrl: string;
  apiKey: string;
  model: string;
  temperature: number;
}

/** The desktop settings, camelCase throughout and always sent whole. */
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

/** One command: what it is called with and what it answers. */
export interface Command<Args, Reply> {
  args: Args;
  reply: Reply;
}
