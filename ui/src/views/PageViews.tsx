import "katex/dist/katex.min.css";
import "../styles/wiki-reading.css";
import { useEffect, useMemo, useState } from "react";
import { parseWikiMarkdown } from "../dialect/toBlocks";
import { renderReadView } from "../readView/renderReadView";
import { translateText } from "../editor/translateText";
import { wikiClient } from "../wikiClient";
import { localMediaUrl } from "./mediaUrl";
import { PageEditor } from "./PageEditor";

interface PageViewsProps {
  pageId: string;
  wikiRoot: string;
}

type PageText = { state: "loading" } | { state: "ready"; text: string } | { state: "failed"; error: string };

/** One page in the block editor and in the read view, side by side. Nothing is saved from here. */
export default function PageViews({ pageId, wikiRoot }: PageViewsProps) {
  const [page, setPage] = useState<PageText>({ state: "loading" });
  useEffect(() => {
    let live = true;
    setPage({ state: "loading" });
    wikiClient.read(pageId).then(
      (text) => live && setPage({ state: "ready", text }),
      (error: unknown) => live && setPage({ state: "failed", error: String(error) }),
    );
    return () => {
      live = false;
    };
  }, [pageId]);

  const text = page.state === "ready" ? page.text : undefined;
  const blocks = useMemo(
    () => (text === undefined ? [] : parseWikiMarkdown(text, wikiRoot, pageId, localMediaUrl).blocks),
    [text, wikiRoot, pageId],
  );
  const html = useMemo(
    () => (text === undefined ? "" : renderReadView(text, wikiRoot, pageId, localMediaUrl)),
    [text, wikiRoot, pageId],
  );

  if (page.state === "failed") {
    return (
      <p className="wiki-error" role="alert" data-testid="wiki-page-error">
        {translateText("wiki.errors.openPage", "Failed to open page: {{error}}", { error: page.error })}
      </p>
    );
  }
  if (text === undefined) return null;
  return (
    <div className="wiki-page-views" data-page-id={pageId}>
      <PageEditor key={`${pageId}\n${text}`} blocks={blocks} />
      <div className="wiki-reading" data-testid="wiki-read-panel" dangerouslySetInnerHTML={{ __html: html }} />
    </div>
  );
}
