// A Markdown tree as read-view HTML. Every text is escaped here; raw HTML is
// passed on for the sanitiser to deal with.
import type { Nodes, Table } from "mdast";
import { loneAnchorId, splitTrailingAnchor } from "../dialect/anchors";
import { escapeHtml } from "../dialect/html";
import { parseCallout, parseProvenanceLines, type Provenance } from "../dialect/lineReaders";
import { plainText } from "../dialect/mdastText";
import { highlightCode } from "./highlight";
import { anchorSpan, renderInlineText, renderTextLines } from "./inlineText";
import { renderFormulaBlock } from "./prepareText";
import { isMarkupTag } from "./sanitize";

const paragraphFormula = /^\$\$\s*([\s\S]+?)\s*\$\$(?:\s+\^(b-[A-Za-z0-9_-]+))?$/;

// Containers whose raw HTML children are blocks of their own.
const flowContainers = new Set(["root", "listItem", "blockquote"]);

function renderChild(parent: Nodes, child: Nodes): string {
  return child.type === "html" ? renderRawHtml(child.value, flowContainers.has(parent.type)) : renderNode(child);
}

function children(node: Nodes): string {
  return "children" in node ? (node.children as Nodes[]).map((child) => renderChild(node, child)).join("") : "";
}

function withAnchor(html: string, id: string | undefined): string {
  return id !== undefined ? `${html} ${anchorSpan(id)}` : html;
}

const calloutLabels: Record<string, string> = { note: "Note", source: "Source", warning: "Warning", todo: "Todo" };

function provenanceRows(record: Provenance): [string, string][] {
  const rows: [string, string][] = [
    ["source", record.source],
    ["source_doc", record.sourceDoc],
    ["source_locator", record.sourceLocator],
    ["confidence", record.confidence],
    ["model_id", record.modelId],
    ["agent_session_id", record.agentSessionId],
  ];
  for (const line of record.extraProps.split("\n")) {
    const property = /^([A-Za-z0-9_.-]+)::\s*(.*)$/.exec(line);
    if (property) rows.push([property[1], property[2]]);
    else if (line.trim() !== "" && rows.length > 6) rows[rows.length - 1][1] += "\n" + line;
  }
  rows.push(["note", record.note]);
  return rows.filter(([, value]) => value.trim() !== "");
}

function provenanceBox(record: Provenance): string {
  const rows = provenanceRows(record)
    .map(([key, value]) => `<div class="wiki-provenance-row"><dt>${escapeHtml(key)}</dt><dd>${renderTextLines(value)}</dd></div>`)
    .join("");
  return `<section class="wiki-provenance-read"><div class="wiki-provenance-title">Provenance</div><dl>${rows}</dl></section>`;
}

function renderParagraph(node: Nodes): string {
  const text = plainText(node).trim();
  const formula = paragraphFormula.exec(text);
  if (formula) return renderFormulaBlock(formula[1], formula[2]);
  const split = splitTrailingAnchor(text);
  const record = parseProvenanceLines(split.text);
  if (record) return withAnchor(provenanceBox(record), split.id);
  return `<p>${children(node)}</p>`;
}

function renderQuote(node: Nodes): string {
  const split = splitTrailingAnchor(plainText(node).trim());
  const callout = parseCallout(split.text);
  if (!callout) return `<blockquote>${children(node)}</blockquote>`;
  const kind = escapeHtml(callout.kind);
  const html =
    `<div class="wiki-callout-block wiki-callout-${kind}">` +
    `<div class="wiki-callout-kind">${calloutLabels[callout.kind]}</div>` +
    `<div class="wiki-callout-content">${renderTextLines(callout.value)}</div></div>`;
  return withAnchor(html, split.id);
}

const tagName = /<\/?([A-Za-z][A-Za-z0-9-]*)/g;

/**
 * Raw HTML goes to the sanitiser only when all its tags are markup;
 * otherwise the text in angle brackets is the writer's own words ("<angle>
 * brackets"), which the sanitiser would drop, and the whole of it is text.
 */
function renderRawHtml(value: string, block: boolean): string {
  const names = [...value.matchAll(tagName)].map((found) => found[1]);
  if (names.every(isMarkupTag)) return value;
  return block ? `<p>${renderTextLines(value)}</p>` : renderTextLines(value);
}

/** Drops the table's anchor from its last cell: a cell of its own, or the end of the cell's last text. */
function takeTableAnchor(node: Table): string | undefined {
  const lastRow = node.children[node.children.length - 1];
  const lastCell = lastRow?.children[lastRow.children.length - 1];
  if (!lastCell) return undefined;
  const lone = loneAnchorId(plainText(lastCell));
  if (lone !== undefined) {
    lastRow.children.pop();
    return lone;
  }
  const pieces: { value: string }[] = [];
  const collect = (n: Nodes) => {
    if ("value" in n && typeof n.value === "string") pieces.push(n as { value: string });
    if ("children" in n) (n.children as Nodes[]).forEach(collect);
  };
  collect(lastCell);
  for (let i = pieces.length - 1; i >= 0; i--) {
    const split = splitTrailingAnchor(pieces[i].value);
    if (split.id !== undefined) {
      pieces[i].value = split.text;
      return split.id;
    }
  }
  return undefined;
}

function renderTable(node: Table): string {
  const anchor = takeTableAnchor(node);
  const rows = node.children
    .map((row, r) => {
      const tag = r === 0 ? "th" : "td";
      return `<tr>${row.children.map((cell) => `<${tag}>${children(cell)}</${tag}>`).join("")}</tr>`;
    })
    .join("");
  return withAnchor(`<table>${rows}</table>`, anchor);
}

/** The id of a paragraph that is only an anchor on the line right under `above`. */
function anchorLineBelow(above: Nodes, node: Nodes | undefined): string | undefined {
  if (!node || node.type !== "paragraph") return undefined;
  const end = above.position?.end.line;
  if (end === undefined || node.position?.start.line !== end + 1) return undefined;
  return loneAnchorId(plainText(node));
}

const metaAnchor = /^\^(b-[A-Za-z0-9_-]+)$/;

function codeAnchor(node: Nodes & { type: "code" }): string | undefined {
  return metaAnchor.exec((node.meta ?? "").trim())?.[1];
}

/** Top-level blocks; code without an anchor takes the anchor line right under it. */
function renderBlocks(root: Nodes, nodes: readonly Nodes[]): string {
  let html = "";
  for (let i = 0; i < nodes.length; i++) {
    const node = nodes[i];
    const below = node.type === "code" && !codeAnchor(node) ? anchorLineBelow(node, nodes[i + 1]) : undefined;
    html += withAnchor(renderChild(root, node), below);
    if (below !== undefined) i++;
  }
  return html;
}

export function renderNode(node: Nodes): string {
  switch (node.type) {
    case "root":
      return renderBlocks(node, node.children as Nodes[]);
    case "paragraph":
      return renderParagraph(node);
    case "heading": {
      const level = Math.min(6, Math.max(1, node.depth || 1));
      return `<h${level}>${children(node)}</h${level}>`;
    }
    case "text":
      return renderInlineText(node.value);
    case "emphasis":
      return `<em>${children(node)}</em>`;
    case "strong":
      return `<strong>${children(node)}</strong>`;
    case "delete":
      return `<del>${children(node)}</del>`;
    case "inlineCode":
      return `<code>${escapeHtml(node.value)}</code>`;
    case "code": {
      const language = node.lang ?? "";
      const anchor = codeAnchor(node);
      if (language.toLowerCase() === "math") return renderFormulaBlock(node.value, anchor);
      const classes = "hljs" + (language !== "" ? " language-" + escapeHtml(language) : "");
      return withAnchor(`<pre><code class="${classes}">${highlightCode(node.value, language)}</code></pre>`, anchor);
    }
    case "blockquote":
      return renderQuote(node);
    case "list": {
      const tag = node.ordered ? "ol" : "ul";
      return `<${tag}>${children(node)}</${tag}>`;
    }
    case "listItem": {
      const box =
        typeof node.checked === "boolean" ? `<input type="checkbox" disabled${node.checked ? " checked" : ""}> ` : "";
      return `<li>${box}${children(node)}</li>`;
    }
    case "table":
      return renderTable(node);
    case "link": {
      const external = /^https?:\/\//i.test(node.url) ? ' class="wiki-external-link"' : "";
      return `<a href="${escapeHtml(node.url)}"${external}>${children(node)}</a>`;
    }
    case "image":
      return `<img src="${escapeHtml(node.url)}" alt="${escapeHtml(node.alt ?? "")}">`;
    case "break":
      return "<br>";
    case "thematicBreak":
      return "<hr>";
    case "html":
      return renderRawHtml(node.value, false);
    default:
      return "value" in node && typeof node.value === "string" && node.value !== "" ? renderInlineText(node.value) : "";
  }
}
