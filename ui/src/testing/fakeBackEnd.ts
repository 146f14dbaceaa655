// The back end the screen tests talk to: a table of answers by command name
// behind a real command client. Every call is recorded; a command listed in
// `failing` rejects with its text, a command in `holding` waits until the
// test settles it, and a command with no answer fails the call.
import { vi } from "vitest";
import { createWikiClient, type Page } from "../wikiClient";

export type Answer = (args: Record<string, unknown>) => unknown;

export interface HeldCall {
  command: string;
  args: Record<string, unknown>;
  resolve: (value: unknown) => void;
  reject: (reason: unknown) => void;
}

/** What the workspace asks for as it starts, for a wiki at /w without pages. */
export function startAnswers(): Record<string, Answer> {
  return {
    wiki_root: () => "/w",
    wiki_list_pages: () => [],
    wiki_stats: () => ({ pages: 0, blocks: 0, dead_refs: 0, unanchored_pages: 0 }),
    wiki_health: () => ({}),
    wiki_workflow_list: () => [],
    wiki_list_attachments: () => [],
  };
}

/** A page record as the back end sends it. */
export function pageRecord(id: string, fields: Partial<Page> = {}): Page {
  return {
    id,
    title: id,
    kind: "page",
    frontmatter: null,
    mtime_ns: 0,
    size_bytes: 0,
    content_hash: "h1",
    has_unanchored_blocks: false,
    parse_error: null,
    indexed_at: 0,
    ...fields,
  };
}

export function fakeBackEnd(answers: Record<string, Answer>) {
  const calls: { command: string; args: Record<string, unknown> }[] = [];
  const failing = new Map<string, string>();
  const holding = new Set<string>();
  const held: HeldCall[] = [];
  const invoke = vi.fn(async (command: string, args: Record<string, unknown> = {}) => {
    calls.push({ command, args });
    const failure = failing.get(command);
    if (failure !== undefined) throw failure;
    if (holding.has(command)) {
      return new Promise((resolve, reject) => held.push({ command, args, resolve, reject }));
    }
    const answer = answers[command];
    if (!answer) throw `unexpected command ${command}`;
    return (await answer(args)) as never;
  });
  const sent = (command: string) => calls.filter((call) => call.command === command).map((call) => call.args);
  /** The held call of `command`, taken out of the waiting ones. */
  const take = (command: string) => {
    const index = held.findIndex((entry) => entry.command === command);
    if (index < 0) throw new Error(`${command} is not waiting`);
    return held.splice(index, 1)[0];
  };
  return { answers, calls, failing, holding, held, take, sent, invoke, client: createWikiClient(invoke as never) };
}

export type FakeBackEnd = ReturnType<typeof fakeBackEnd>;
