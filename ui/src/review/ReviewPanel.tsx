// The Review tab: the queue of blocks whose review state matters, with its
// filters, source cards, groups and the decisions on one block or on all
// visible ones. It stays mounted while hidden, so filters and grouping
// survive leaving the tab; each opening reloads the queue.
import { Check, Flag, History, RefreshCw, X } from "lucide-react";
import { useEffect } from "react";
import { useTranslation } from "react-i18next";
import { reviewReason } from "../workflowPresentation";
import type { ReviewHistoryEntry, WikiClient } from "../wikiClient";
import { useActivity } from "../workspace/state/activityState";
import { useLayout } from "../workspace/state/layoutState";
import { useWorkspace } from "../workspace/workspaceContext";
import {
  STATUS_FILTERS,
  averageConfidencePercent,
  reviewNoteOf,
  reviewSource,
  reviewVerification,
  sourceCardFilters,
  type GroupBy,
  type ReviewBlock,
  type SourceCard,
} from "./reviewModel";
import { useReviewQueue, type ReviewQueue } from "./useReviewQueue";
import "./review.css";

const SIMILAR_TEXT_LENGTH = 80;

const localTime = (seconds: unknown) =>
  typeof seconds === "number" ? new Date(seconds * 1000).toLocaleString() : "";

const badgeTone: Record<string, string> = {
  approved: "wiki-review-badge-approved",
  flagged: "wiki-review-badge-flagged",
  rejected: "wiki-review-badge-rejected",
};

export function ReviewPanel({ client }: { client: WikiClient }) {
  const { t } = useTranslation();
  const { view } = useLayout("view");
  const { busy } = useActivity("busy");
  const queue = useReviewQueue(client);

  useEffect(() => {
    if (view === "review") void queue.loadReviewQueue();
  }, [view]);

  const batchDisabled = queue.visible.length === 0 || busy;
  const groupOptions: { value: GroupBy; label: string }[] = [
    { value: "source", label: t("wiki.review.groupBySource") },
    { value: "page", label: t("wiki.review.groupByPage") },
    { value: "status", label: t("wiki.review.groupByStatus") },
    { value: "none", label: t("wiki.review.noGrouping") },
  ];

  return (
    <div className="wiki-review-panel" data-testid="wiki-review-panel" hidden={view !== "review"}>
      <div className="wiki-review-header">
        <div>
          <h2 className="text-lg font-semibold">{t("wiki.review.queue")}</h2>
          <span className="text-xs text-tavo-muted" data-testid="wiki-review-counts">
            {t("wiki.review.shownLoaded", { shown: queue.visible.length, loaded: queue.items.length })}
          </span>
        </div>
        <div className="wiki-review-actions">
          <button type="button" data-testid="wiki-review-approve-visible" disabled={batchDisabled} onClick={() => void queue.reviewVisibleItems("approved")}>
            <Check size={14} />
            {t("wiki.review.approveVisible")}
          </button>
          <button type="button" data-testid="wiki-review-flag-visible" disabled={batchDisabled} onClick={() => void queue.reviewVisibleItems("flagged")}>
            <Flag size={14} />
            {t("wiki.review.flagVisible")}
          </button>
          <button type="button" data-testid="wiki-review-reject-visible" disabled={batchDisabled} onClick={() => void queue.reviewVisibleItems("rejected")}>
            <X size={14} />
            {t("wiki.review.rejectVisible")}
          </button>
          <button type="button" data-testid="wiki-review-refresh" onClick={() => void queue.loadReviewQueue()}>
            <RefreshCw size={14} />
            {t("wiki.refresh")}
          </button>
        </div>
      </div>

      <div className="wiki-review-filters">
        {STATUS_FILTERS.map((status) => (
          <button
            type="button"
            key={status}
            data-testid={`wiki-review-status-${status}`}
            className={queue.statusFilter === status ? "wiki-review-filter-active" : undefined}
            onClick={() => queue.setStatusFilter(status)}
          >
            {t("wiki.verification." + status)} {queue.counts[status]}
          </button>
        ))}
        <select data-testid="wiki-review-source-filter" value={queue.sourceFilter} onChange={(event) => queue.setSourceFilter(event.target.value)}>
          {queue.sources.map((source) => (
            <option key={source} value={source}>
              {source === "all" ? t("wiki.review.allSources") : source}
            </option>
          ))}
        </select>
        <select data-testid="wiki-review-group-by" value={queue.groupBy} onChange={(event) => queue.setGroupBy(event.target.value as GroupBy)}>
          {groupOptions.map((option) => (
            <option key={option.value} value={option.value}>
              {option.label}
            </option>
          ))}
        </select>
        <input
          data-testid="wiki-review-min-confidence"
          className="wiki-review-confidence-input"
          value={queue.minConfidence}
          placeholder={t("wiki.review.minConfidence")}
          onChange={(event) => queue.setMinConfidence(event.target.value)}
        />
        <input
          data-testid="wiki-review-text-filter"
          value={queue.textFilter}
          placeholder={t("wiki.review.filterItems")}
          onChange={(event) => queue.setTextFilter(event.target.value)}
        />
      </div>

      <p className="wiki-review-policy">{t("wiki.review.policy")}</p>

      {queue.items.length > 0 && (
        <section className="wiki-review-sources" data-testid="wiki-review-source-review">
          <div className="wiki-review-sources-header">
            <strong>{t("wiki.review.sourceReview")}</strong>
            <button type="button" onClick={() => queue.setGroupBy("source")}>
              {t("wiki.review.groupBySource")}
            </button>
          </div>
          <div className="wiki-review-cards">
            {queue.cards.map((card) => (
              <SourceCardButton key={card.label} card={card} queue={queue} />
            ))}
          </div>
        </section>
      )}

      {queue.groups.map((group) => (
        <section key={group.key} className="wiki-review-group" data-testid="wiki-review-group" data-group={group.key}>
          <div className="wiki-review-group-header">
            <strong>{group.key}</strong>
            <span className="text-xs text-tavo-muted">{group.items.length}</span>
            {queue.groupBy === "source" && group.key !== "all" && (
              <button type="button" onClick={() => queue.setSourceFilter(group.key)}>
                {t("wiki.filter")}
              </button>
            )}
          </div>
          {group.items.map((item) => (
            <ReviewItem key={item.id} item={item} queue={queue} history={queue.historyByBlock[item.id]} />
          ))}
        </section>
      ))}
      {queue.visible.length === 0 && <p className="wiki-empty">{t("wiki.review.noItems")}</p>}
    </div>
  );
}

function SourceCardButton({ card, queue }: { card: SourceCard; queue: ReviewQueue }) {
  const { t } = useTranslation();
  const average = averageConfidencePercent(card);
  return (
    <button
      type="button"
      className="wiki-review-card"
      data-testid="wiki-review-source-card"
      title={card.label}
      onClick={() => {
        const next = sourceCardFilters(card);
        queue.setSourceFilter(next.source);
        queue.setTextFilter(next.text);
      }}
    >
      <span className="wiki-review-card-label">{card.label}</span>
      <span>{t("wiki.stats.blocks", { count: card.total })}</span>
      <span className="text-green-700">{t("wiki.review.okCount", { count: card.approved })}</span>
      <span className="text-yellow-700">{t("wiki.review.flaggedCount", { count: card.flagged })}</span>
      <span className="text-red-700">{t("wiki.review.rejectedCount", { count: card.rejected })}</span>
      <span>{t("wiki.review.todoCount", { count: card.unreviewed })}</span>
      {average !== null && <span>{t("wiki.review.avgConfidence", { value: average })}</span>}
    </button>
  );
}

function ReviewItem({ item, queue, history }: { item: ReviewBlock; queue: ReviewQueue; history?: ReviewHistoryEntry[] }) {
  const { t } = useTranslation();
  const { openBlock } = useWorkspace();
  const verification = reviewVerification(item);
  const source = reviewSource(item);
  const meta = item.meta ?? null;
  const note = reviewNoteOf(item);
  const open = () => void openBlock(item.page_id, item.id);
  return (
    <article className="wiki-review-item" data-testid={`wiki-review-item-${item.id}`}>
      <div className="wiki-review-item-title">
        <button type="button" className="wiki-review-page-link" onClick={open}>
          {item.page_id}
        </button>
        <span className={`wiki-review-badge ${badgeTone[verification] ?? ""}`} data-testid="wiki-review-badge">
          {verification}
        </span>
      </div>
      <div className="wiki-review-facts">
        <span className="font-mono">{item.id}</span>
        <span>{item.kind}</span>
        <button type="button" className="wiki-review-source" onClick={() => queue.setSourceFilter(source)}>
          {source}
        </button>
        <span className="text-yellow-700">{reviewReason(item, t)}</span>
        {typeof meta?.confidence === "number" && (
          <span>{t("wiki.review.confidencePercent", { value: Math.round(meta.confidence * 100) })}</span>
        )}
        {meta?.model_id && <span>{meta.model_id}</span>}
        {meta?.source_locator && <span>{meta.source_locator}</span>}
        {typeof meta?.reviewed_at === "number" && (
          <span>{t("wiki.review.reviewedAt", { value: localTime(meta.reviewed_at) })}</span>
        )}
      </div>
      {note !== "" && (
        <div className="wiki-review-note" data-testid="wiki-review-note">
          {note}
        </div>
      )}
      <div className="wiki-review-content">{item.content}</div>
      <div className="wiki-review-item-actions">
        <button type="button" data-testid="wiki-review-approve" onClick={() => void queue.reviewBlock(item.id, "approved")}>
          {t("wiki.review.approve")}
        </button>
        <button type="button" data-testid="wiki-review-flag" onClick={() => void queue.reviewBlock(item.id, "flagged")}>
          {t("wiki.review.flag")}
        </button>
        <button type="button" data-testid="wiki-review-reject" onClick={() => void queue.reviewBlock(item.id, "rejected")}>
          {t("wiki.review.reject")}
        </button>
        <button type="button" data-testid="wiki-review-note-button" onClick={() => void queue.editReviewNote(item)}>
          {t("wiki.review.note")}
        </button>
        <button type="button" data-testid="wiki-review-similar" onClick={() => queue.setTextFilter(item.content.slice(0, SIMILAR_TEXT_LENGTH))}>
          {t("wiki.review.similar")}
        </button>
        <button type="button" data-testid="wiki-review-evidence" onClick={() => void queue.openEvidence(item)}>
          {t("wiki.review.evidence")}
        </button>
        <button type="button" data-testid="wiki-review-history" onClick={() => void queue.toggleReviewHistory(item.id)}>
          <History size={12} />
          {t("wiki.review.history")}
        </button>
        <button type="button" data-testid="wiki-review-open" onClick={open}>
          {t("wiki.open")}
        </button>
      </div>
      {history !== undefined && <ReviewHistory entries={history} />}
    </article>
  );
}

function ReviewHistory({ entries }: { entries: ReviewHistoryEntry[] }) {
  const { t } = useTranslation();
  return (
    <div className="wiki-review-history" data-testid="wiki-review-history-box">
      <strong>{t("wiki.review.reviewHistory")}</strong>
      {entries.length === 0 ? (
        <p>{t("wiki.review.noHistory")}</p>
      ) : (
        <ul>
          {entries.map((entry) => (
            <li key={String(entry.id)} data-testid="wiki-review-history-entry">
              <span>
                {String(entry.from_verification ?? "none")} → {String(entry.to_verification)}
              </span>{" "}
              <span>{String(entry.reviewed_by ?? "unknown")}</span> <span>{localTime(entry.reviewed_at)}</span>
              {typeof entry.note === "string" && entry.note !== "" && <span> {entry.note}</span>}
            </li>
          ))}
        </ul>
      )}
    </div>
  );
}
