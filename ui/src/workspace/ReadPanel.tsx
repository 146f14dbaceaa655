// The page as last loaded from disk, rendered. Every click on a link is
// handled here, so no link ever navigates the application away.
import "katex/dist/katex.min.css";
import "../styles/wiki-reading.css";
import { useEffect, useMemo, useState } from "react";
import { escapeHtml } from "../dialect/html";
import { loadPageModules, pageModules } from "./pageModules";

export interface HostActions {
  openBrowserUrl?: (url: string) => void;
}

export interface ReadLinkHandlers {
  openBlockRef: (blockId: string) => void;
  openPageLink: (target: string) => void;
  openWebUrl: (url: string) => void;
}

/** Decides what a click in the read view does; true when the click was a link. */
export function handleReadClick(target: Element, baseUrl: string, handlers: ReadLinkHandlers): boolean {
  const ref = target.closest(".wiki-block-ref[data-block-id], .wiki-anchor[data-block-id]");
  if (ref) {
    handlers.openBlockRef(ref.getAttribute("data-block-id")!);
    return true;
  }
  const withTarget = target.closest("[data-target]");
  const pageTarget = withTarget?.getAttribute("data-target") ?? "";
  if (withTarget?.classList.contains("wiki-page-link") && pageTarget !== "") {
    handlers.openPageLink(pageTarget);
    return true;
  }
  const link = target.closest("a[href]");
  if (link) {
    let url: URL | null = null;
    try {
      url = new URL(link.getAttribute("href")!, baseUrl);
    } catch {
      // Not an address at all: nothing to open.
    }
    if (url && (url.protocol === "http:" || url.protocol === "https:")) handlers.openWebUrl(url.href);
    return true;
  }
  return false;
}

interface ReadPanelProps {
  pageText: string;
  /** Shown as it is, unrendered: the page nests too deep to be parsed here. */
  plainText?: boolean;
  wikiRoot: string;
  pageId: string | null;
  resolveImage: (path: string) => string;
  handlers: ReadLinkHandlers;
}

export function ReadPanel({ pageText, plainText = false, wikiRoot, pageId, resolveImage, handlers }: ReadPanelProps) {
  // Loaded with the first page; shown before any page opened, the panel waits for it.
  const [modules, setModules] = useState(pageModules);
  useEffect(() => {
    if (modules === null) void loadPageModules().then(setModules, () => {});
  }, [modules]);
  const html = useMemo(
    () =>
      plainText
        ? `<pre>${escapeHtml(pageText)}</pre>`
        : (modules?.readView.renderReadView(pageText, wikiRoot, pageId ?? undefined, resolveImage) ?? ""),
    [modules, pageText, plainText, wikiRoot, pageId, resolveImage],
  );
  const onClick = (event: React.MouseEvent) => {
    if (!(event.target instanceof Element)) return;
    if (handleReadClick(event.target, document.baseURI, handlers)) {
      event.preventDefault();
      event.stopPropagation();
    }
  };
  return (
    <div
      className="wiki-reading"
      data-testid="wiki-read-panel"
      onClick={onClick}
      dangerouslySetInnerHTML={{ __html: html }}
    />
  );
}
