// The health report as the panel shows it: the repair buttons, the count
// tiles and the first findings of each kind. It only calls its actions.
import { Anchor, Copy, RefreshCw } from "lucide-react";
import { useTranslation } from "react-i18next";
import { reviewLabel, shownAtMost, type HealthBlock, type HealthReport } from "./healthReport";

/** What a finding leads to; the panel view calls these and nothing else. */
export interface HealthActions {
  refresh: () => void;
  assignMissingAnchors: () => void;
  fixAllDuplicateAnchors: () => void;
  fixOneDuplicateAnchor: (anchor: string) => void;
  rewriteReference: (target: string, initial: string) => void;
  openPage: (pageId: string) => void;
  openBlock: (pageId: string, blockId: string) => void;
  search: (text: string) => void;
  openGraph: (blockId: string, target: string) => void;
}

interface HealthPanelViewProps {
  report: HealthReport | null;
  busy: boolean;
  actions: HealthActions;
}

export function HealthPanelView({ report, busy, actions }: HealthPanelViewProps) {
  const { t } = useTranslation();
  return (
    <section className="wiki-health-panel" data-testid="wiki-health-panel">
      <div className="wiki-panel-head">
        <span>{t("wiki.health")}</span>
      </div>
      <div className="wiki-health-actions">
        <button
          type="button"
          data-testid="wiki-health-fix-anchors-button"
          disabled={busy || (report?.unanchored_pages.length ?? 0) === 0}
          onClick={actions.assignMissingAnchors}
        >
          <Anchor size={11} />
          {t("wiki.fixAnchors")}
        </button>
        <button
          type="button"
          data-testid="wiki-health-fix-dup-ids-button"
          disabled={busy || (report?.duplicate_anchors.length ?? 0) === 0}
          onClick={actions.fixAllDuplicateAnchors}
        >
          <Copy size={11} />
          {t("wiki.fixDupIds")}
        </button>
        <button type="button" data-testid="wiki-health-refresh-button" onClick={actions.refresh}>
          <RefreshCw size={11} />
          {t("wiki.refresh")}
        </button>
      </div>
      {report === null ? (
        <p className="wiki-health-empty" data-testid="wiki-health-not-loaded">
          {t("wiki.healthNotLoaded")}
        </p>
      ) : (
        <HealthFindings report={report} actions={actions} />
      )}
    </section>
  );
}

const tiles = [
  { key: "deadRefs", list: "dead_refs", tone: "" },
  { key: "orphans", list: "orphans", tone: "" },
  { key: "dupIds", list: "duplicate_anchors", tone: "" },
  { key: "unanchored", list: "unanchored_pages", tone: "" },
  { key: "flagged", list: "flagged_blocks", tone: " wiki-health-tile-flagged" },
  { key: "rejected", list: "rejected_blocks", tone: " wiki-health-tile-rejected" },
] as const;

function HealthFindings({ report, actions }: { report: HealthReport; actions: HealthActions }) {
  const { t } = useTranslation();
  const reviewBlocks = [
    ...report.flagged_blocks.slice(0, shownAtMost.reviewBlocks),
    ...report.rejected_blocks.slice(0, shownAtMost.reviewBlocks),
  ];
  return (
    <>
      <div className="wiki-health-tiles">
        {tiles.map(({ key, list, tone }) => (
          <div key={key} className={"wiki-health-tile" + tone} data-testid={`wiki-health-tile-${key}`}>
            <span>{t(`wiki.healthLabels.${key}`)}</span>
            <strong data-testid="wiki-health-tile-count">{report[list].length}</strong>
          </div>
        ))}
      </div>
      {report.dead_refs.slice(0, shownAtMost.deadRefs).map((ref, k) => (
        <div key={`${ref.src_block_id}-${k}`} className="wiki-health-card" data-testid="wiki-health-dead-ref">
          <button
            type="button"
            className="wiki-health-finding"
            onClick={() => actions.openBlock(ref.src_page, ref.src_block_id)}
          >
            <span className="wiki-health-target">{ref.target}</span>
            <span className="wiki-health-where">
              {ref.src_page}:{ref.src_line}
            </span>
          </button>
          <div className="wiki-health-card-buttons">
            <button type="button" data-testid="wiki-health-rewrite-button" onClick={() => actions.rewriteReference(ref.target, "")}>
              {t("wiki.rewrite")}
            </button>
            <button type="button" data-testid="wiki-health-search-button" onClick={() => actions.search(ref.target)}>
              {t("wiki.search")}
            </button>
            <button
              type="button"
              data-testid="wiki-health-graph-button"
              onClick={() => actions.openGraph(ref.src_block_id, ref.target)}
            >
              {t("wiki.tabs.graph")}
            </button>
          </div>
        </div>
      ))}
      {report.duplicate_anchors.slice(0, shownAtMost.duplicateAnchors).map((duplicate) => (
        <div key={duplicate.id} className="wiki-health-card" data-testid="wiki-health-duplicate-anchor">
          <span className="wiki-health-target">{duplicate.id}</span>
          <span className="wiki-health-where">
            {duplicate.locations.map((location) => `${location.page}:${location.line}`).join(", ")}
          </span>
          <div className="wiki-health-card-buttons">
            <button
              type="button"
              data-testid="wiki-health-fix-duplicates-button"
              onClick={() => actions.fixOneDuplicateAnchor(duplicate.id)}
            >
              {t("wiki.fixDuplicates")}
            </button>
          </div>
        </div>
      ))}
      {report.ambiguous_links.slice(0, shownAtMost.ambiguousLinks).map((link, k) => {
        const first = link.candidates[0];
        return (
          <div key={`${link.src_block_id}-${k}`} className="wiki-health-card" data-testid="wiki-health-ambiguous-link">
            <button
              type="button"
              className="wiki-health-finding"
              onClick={() => actions.openBlock(link.src_page, link.src_block_id)}
            >
              <span className="wiki-health-target">{link.target}</span>
              <span className="wiki-health-where">{link.candidates.join(", ")}</span>
            </button>
            <div className="wiki-health-card-buttons">
              <button
                type="button"
                data-testid="wiki-health-resolve-button"
                onClick={() => actions.rewriteReference(link.target, first ?? "")}
              >
                {t("wiki.resolve")}
              </button>
              {first !== undefined && (
                <button type="button" data-testid="wiki-health-search-button" onClick={() => actions.search(first)}>
                  {t("wiki.search")}
                </button>
              )}
              <button
                type="button"
                data-testid="wiki-health-graph-button"
                onClick={() => actions.openGraph(link.src_block_id, link.target)}
              >
                {t("wiki.tabs.graph")}
              </button>
            </div>
          </div>
        );
      })}
      {reviewBlocks.map((block, k) => (
        <ReviewBlock key={`${block.id}-${k}`} block={block} onOpen={() => actions.openBlock(block.page_id, block.id)} />
      ))}
      {report.unanchored_pages.slice(0, shownAtMost.unanchoredPages).map((page) => (
        <button
          type="button"
          key={page.id}
          className="wiki-health-finding wiki-health-card"
          data-testid="wiki-health-unanchored-page"
          onClick={() => actions.openPage(page.id)}
        >
          <span className="wiki-health-target">{page.title || page.id}</span>
          <span className="wiki-health-where">{page.id}</span>
        </button>
      ))}
    </>
  );
}

function ReviewBlock({ block, onOpen }: { block: HealthBlock; onOpen: () => void }) {
  return (
    <button type="button" className="wiki-health-finding wiki-health-card" data-testid="wiki-health-review-block" onClick={onOpen}>
      <span className="wiki-health-target">
        {reviewLabel(block)} / {block.id}
      </span>
      <span className="wiki-health-where">
        {block.page_id}:{block.src_line}
      </span>
      <span className="wiki-health-content">{block.content}</span>
    </button>
  );
}
