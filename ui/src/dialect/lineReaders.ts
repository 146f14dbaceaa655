// Small readers of the page dialect's one-block forms: links, images,
// attachments, properties, callouts, provenance, display formulas and media
// paths. Each gives null (or the text unchanged) for anything it does not
// recognise, so a malformed construct simply stays text.
import { loneAnchorId, splitTrailingAnchor } from "./anchors";

export interface MarkdownLink {
  label: string;
  destination: string;
}

function unescapeLinkText(text: string): string {
  return text.replace(/\\([\\[\]()|])/g, "$1");
}

/** Cuts a title off a destination: `<x>` or `x "title"`. */
function destinationWithoutTitle(destination: string): string {
  if (destination.startsWith("<")) {
    const close = destination.indexOf(">");
    return close < 0 ? destination.slice(1) : destination.slice(1, close);
  }
  let quote = "";
  for (let i = 0; i < destination.length; i++) {
    const c = destination[i];
    if (quote !== "") {
      if (c === quote) quote = "";
    } else if (c === '"' || c === "'") {
      quote = c;
    } else if (/\s/.test(c)) {
      const rest = destination.slice(i).replace(/^\s+/, "");
      if (rest.startsWith('"') || rest.startsWith("'")) return destination.slice(0, i);
    }
  }
  return destination;
}

export function parseMarkdownLink(text: string, isImage: boolean): MarkdownLink | null {
  const source = text.trim();
  const open = isImage ? "![" : "[";
  if (!source.startsWith(open)) return null;
  let i = open.length;
  const labelStart = i;
  while (i < source.length && source[i] !== "]") i += source[i] === "\\" ? 2 : 1;
  if (i >= source.length) return null;
  const label = source.slice(labelStart, i);
  if (source.slice(i, i + 2) !== "](") return null;
  i += 2;
  const destinationStart = i;
  let depth = 0;
  for (; i < source.length; i++) {
    const c = source[i];
    if (c === "\\") {
      i++;
    } else if (c === "(") {
      depth++;
    } else if (c === ")") {
      if (depth === 0) break;
      depth--;
    }
  }
  if (i >= source.length) return null;
  const destination = source.slice(destinationStart, i);
  if (source.slice(i + 1).trim() !== "") return null;
  return {
    label: unescapeLinkText(label),
    destination: unescapeLinkText(destinationWithoutTitle(destination.trim())),
  };
}

export function parseImageLine(text: string): { alt: string; path: string } | null {
  const link = parseMarkdownLink(text, true);
  return link ? { alt: link.label, path: link.destination } : null;
}

export function isWebOrFragmentAddress(address: string): boolean {
  return /^(https?:|mailto:|#)/i.test(address);
}

export function parseAttachmentLink(text: string): { name: string; path: string } | null {
  const link = parseMarkdownLink(text, false);
  if (!link || isWebOrFragmentAddress(link.destination)) return null;
  return { name: link.label, path: link.destination };
}

const propertyLine = /^([A-Za-z_][A-Za-z0-9_-]*)::\s*([\s\S]*)$/;

export function parsePropertyLine(text: string): { key: string; value: string } | null {
  const found = propertyLine.exec(text.trim());
  return found ? { key: found[1], value: found[2] } : null;
}

export const calloutKinds = ["note", "source", "warning", "todo"] as const;
export type CalloutKind = (typeof calloutKinds)[number];

const calloutMarker = /^\\?\[!(note|source|warning|todo)\]\s*(.*)$/i;

export function parseCallout(text: string): { kind: CalloutKind; value: string } | null {
  const lines = text.replace(/\r\n/g, "\n").split("\n").map((line) => line.replace(/^> ?/, ""));
  const marker = calloutMarker.exec(lines[0].trim());
  if (!marker) return null;
  const value = [marker[2], ...lines.slice(1)].join("\n").trim();
  return { kind: marker[1].toLowerCase() as CalloutKind, value };
}

export interface Provenance {
  source: string;
  sourceDoc: string;
  sourceLocator: string;
  confidence: string;
  modelId: string;
  agentSessionId: string;
  note: string;
  extraProps: string;
}

const provenanceFields: ReadonlyArray<[string, keyof Provenance]> = [
  ["source", "source"],
  ["source_doc", "sourceDoc"],
  ["source_locator", "sourceLocator"],
  ["confidence", "confidence"],
  ["model_id", "modelId"],
  ["agent_session_id", "agentSessionId"],
  ["note", "note"],
];

const provenanceValues = new Set(["direct_extract", "llm_generated", "user_created"]);

export function parseProvenanceLines(text: string): Provenance | null {
  const values = new Map<string, string>();
  let current: string | undefined;
  for (const line of text.replace(/\r\n/g, "\n").split("\n")) {
    const property = parsePropertyLine(line);
    if (property) {
      values.set(property.key, property.value);
      current = property.key;
    } else if (current === undefined) {
      return null;
    } else {
      values.set(current, values.get(current) + "\n" + line);
    }
  }
  // Pages use "source::" for other things too (the raw file an extracted
  // page came from): only a provenance value makes the lines provenance.
  if (!provenanceValues.has((values.get("source") ?? "").trim())) return null;
  const known = new Set(provenanceFields.map(([key]) => key));
  const record: Provenance = {
    source: "",
    sourceDoc: "",
    sourceLocator: "",
    confidence: "",
    modelId: "",
    agentSessionId: "",
    note: "",
    extraProps: [...values]
      .filter(([key]) => !known.has(key))
      .map(([key, value]) => `${key}:: ${value}`)
      .join("\n"),
  };
  for (const [key, field] of provenanceFields) record[field] = values.get(key) ?? "";
  record.source = record.source.trim();
  return record;
}

/** A formula's text without anchor-only lines at either end; the first such id is its anchor. */
export function formulaTextAndAnchor(text: string): { formula: string; anchor: string | undefined } {
  const lines = text.split("\n");
  let anchor: string | undefined;
  const takeAnchor = (line: string | undefined) => {
    const id = line === undefined ? undefined : loneAnchorId(line);
    if (id !== undefined && anchor === undefined) anchor = id;
    return id !== undefined;
  };
  while (lines.length > 0 && takeAnchor(lines[0])) lines.shift();
  while (lines.length > 0 && takeAnchor(lines[lines.length - 1])) lines.pop();
  return { formula: lines.join("\n").trim(), anchor };
}

/** The formula of a "$$ … $$" text and its anchor: the trailing one, else one on a fence line. */
export function readDisplayFormula(text: string): { formula: string; anchor: string | undefined } | null {
  const split = splitTrailingAnchor(text.trim());
  const body = split.text;
  if (body.length < 4 || !body.startsWith("$$") || !body.endsWith("$$")) return null;
  let inner = body.slice(2, -2);
  const opening = /^\s+\^(b-[A-Za-z0-9_-]+)(?=\s|$)/.exec(inner);
  if (opening) inner = inner.slice(opening[0].length);
  const { formula, anchor } = formulaTextAndAnchor(inner);
  return { formula, anchor: split.id ?? opening?.[1] ?? anchor };
}

export function parseDisplayFormula(text: string): string | null {
  return readDisplayFormula(text)?.formula ?? null;
}

const addressLeftAsWritten = /^(https?:|data:|blob:|asset:|file:)/i;

export function resolveMediaPath(wikiRoot: string, pageId: string | undefined, path: string): string {
  if (addressLeftAsWritten.test(path) || wikiRoot === "") return path;
  const root = wikiRoot.replace(/\\/g, "/").replace(/\/+$/, "");
  let decoded = path;
  try {
    decoded = decodeURIComponent(path);
  } catch {
    // Malformed escapes: the path is used as written.
  }
  decoded = decoded.replace(/\\/g, "/");
  let relative: string;
  if (decoded.startsWith("/")) {
    relative = decoded.replace(/^\/+/, "");
  } else {
    const page = pageId ?? "";
    relative = page.slice(0, page.lastIndexOf("/") + 1) + decoded;
  }
  return root + "/" + relative;
}
