// A line under the title bar while the back end's start-up sync runs: the
// page answers at once, and lists and searches wait for the sync, so the
// banner says why they are not there yet. Asked again until it is over.
import { RefreshCw } from "lucide-react";
import { useEffect, useState } from "react";
import { i18n } from "../i18n";
import { invoke } from "../ipc";
import { callCommand } from "../wikiClient";

export const INDEXING_POLL_MS = 500;

export function IndexingBanner() {
  const [indexing, setIndexing] = useState(false);

  useEffect(() => {
    let shown = true;
    let timer: ReturnType<typeof setTimeout> | undefined;
    const ask = () =>
      callCommand(invoke, "wiki_indexing").then(
        (running) => {
          if (!shown) return;
          setIndexing(running);
          if (running) timer = setTimeout(ask, INDEXING_POLL_MS);
        },
        // A back end that cannot say is taken as done: no banner forever.
        () => shown && setIndexing(false),
      );
    void ask();
    return () => {
      shown = false;
      clearTimeout(timer);
    };
  }, []);

  if (!indexing) return null;
  return (
    <div className="app-message indexing" data-testid="indexing-banner" role="status">
      <RefreshCw size={14} className="wiki-spin" />
      <span>{i18n.t("wiki.indexing")}</span>
    </div>
  );
}
