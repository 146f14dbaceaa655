// The review queue's state and operations: loading the four queue reads,
// single and batch decisions, the review-note edit, history and evidence.
// Every failure ends in one banner naming the action; what was loaded before
// stays.
import { useMemo, useRef, useState } from "react";
import { useTranslation } from "react-i18next";
import type { ReviewHistoryEntry, WikiClient } from "../wikiClient";
import { useActivityPart } from "../workspace/state/activityState";
import { useBannersPart } from "../workspace/state/bannersState";
import { useLayoutPart } from "../workspace/state/layoutState";
import { usePageSessionPart } from "../workspace/state/pageSession";
import { useSearchStatePart } from "../workspace/state/searchState";
import { useWikiListingPart } from "../workspace/state/wikiListing";
import { useWorkspace } from "../workspace/workspaceContext";
import { announceBlockChanged } from "./blockChanges";
import {
  batchDryRunText,
  evidenceTarget,
  filterReviewItems,
  groupReviewItems,
  mergeReviewLists,
  needsNote,
  reviewNoteOf,
  reviewSources,
  reviewStatusCounts,
  reviewUpdate,
  sourceReviewSummary,
  type GroupBy,
  type ReviewBlock,
  type ReviewStatus,
} from "./reviewModel";

/** The queue reads: every block not approved, then the three decided states. */
const QUEUE_STATUSES = [undefined, "approved", "flagged", "rejected"] as const;

export function useReviewQueue(client: WikiClient) {
  const { t } = useTranslation();
  const workspace = useWorkspace();
  // Operations resume after awaits; they call the latest operations, and
  // read the parts as they are then.
  const current = useRef(workspace);
  current.current = workspace;
  const session = usePageSessionPart();
  const listing = useWikiListingPart();
  const search = useSearchStatePart();
  const banners = useBannersPart();
  const layout = useLayoutPart();
  const activity = useActivityPart();

  const [items, setItems] = useState<ReviewBlock[]>([]);
  const [statusFilter, setStatusFilter] = useState("unreviewed");
  const [sourceFilter, setSourceFilter] = useState("all");
  const [minConfidence, setMinConfidence] = useState("");
  const [textFilter, setTextFilter] = useState("");
  const [groupBy, setGroupBy] = useState<GroupBy>("source");
  const [historyByBlock, setHistoryByBlock] = useState<Record<string, ReviewHistoryEntry[]>>({});
  const loadGeneration = useRef(0);

  const filters = { status: statusFilter, source: sourceFilter, minConfidence, text: textFilter };
  const visible = useMemo(() => filterReviewItems(items, filters), [items, statusFilter, sourceFilter, minConfidence, textFilter]);
  const groups = useMemo(() => groupReviewItems(visible, groupBy), [visible, groupBy]);
  const counts = useMemo(() => reviewStatusCounts(items), [items]);
  const sources = useMemo(() => reviewSources(items), [items]);
  const cards = useMemo(() => sourceReviewSummary(items), [items]);

  const statusText = (status: string) => t("wiki.verification." + status);

  const loadReviewQueue = async () => {
    // Only the latest load stores its answer; an earlier one that ends late is dropped.
    const generation = ++loadGeneration.current;
    layout.setView("review");
    activity.setBusy(true);
    banners.setErrorMessage(null);
    try {
      const lists = await Promise.all(
        QUEUE_STATUSES.map((status) => client.reviewQueue(status)),
      );
      if (generation === loadGeneration.current) setItems(mergeReviewLists(lists));
    } catch (error) {
      if (generation === loadGeneration.current) current.current.fail("wiki.errors.loadReview", error);
    } finally {
      activity.setBusy(false);
    }
  };

  const reloadOpenPage = async () => {
    const page = session.get().selectedPage;
    if (page !== null) await current.current.loadPage(page);
  };

  const reviewBlock = async (blockId: string, status: ReviewStatus) => {
    if (!(await workspace.confirmDiscardChanges())) return;
    let note = "";
    if (needsNote(status)) {
      const message = t("wiki.review.markBlockAs", { id: blockId, verification: statusText(status) });
      const answer = await workspace.promptDialog(t("wiki.review.note"), "", message);
      if (answer === null) return;
      note = answer.trim();
    }
    try {
      await client.setMeta(blockId, reviewUpdate(status, note, Date.now()));
    } catch (error) {
      current.current.fail("wiki.errors.reviewDecision", error);
      return;
    }
    await loadReviewQueue();
    await reloadOpenPage();
  };

  const editReviewNote = async (block: ReviewBlock) => {
    // The note is a property line of the page file: unsaved edits would be
    // overwritten by the reload below, so they are confirmed away first.
    if (!(await workspace.confirmDiscardChanges())) return;
    const answer = await workspace.promptDialog(t("wiki.review.note"), reviewNoteOf(block), block.id);
    if (answer === null) return;
    const text = answer.trim();
    try {
      await client.setProperty(block.id, "review_note", text === "" ? undefined : text);
    } catch (error) {
      current.current.fail("wiki.errors.reviewNote", error);
      return;
    }
    await loadReviewQueue();
    const { selectedPage, selectedBlockId } = session.get();
    if (selectedPage !== null && selectedPage === block.page_id) {
      // The file changed under the editor: reload it, keeping the selection.
      await current.current.loadPage(selectedPage);
      session.setSelectedBlockId(selectedBlockId);
    }
    if (selectedBlockId === block.id) announceBlockChanged(block.id);
  };

  const toggleReviewHistory = async (blockId: string) => {
    if (blockId in historyByBlock) {
      setHistoryByBlock(({ [blockId]: _, ...rest }) => rest);
      return;
    }
    try {
      const entries = await client.reviewHistory(blockId);
      setHistoryByBlock((shown) => ({ ...shown, [blockId]: entries }));
    } catch (error) {
      current.current.fail("wiki.errors.loadReviewHistory", error);
    }
  };

  const openEvidence = async (block: ReviewBlock) => {
    const target = evidenceTarget(block, listing.get().pages);
    if (target.kind === "page") {
      if ((await workspace.openPage(target.page)) && target.locator !== "") search.setSearchText(target.locator);
    } else if (target.kind === "search") {
      workspace.searchForTarget(target.text);
    } else {
      banners.setErrorMessage(t("wiki.errors.noEvidenceSource"));
    }
  };

  const reviewVisibleItems = async (status: ReviewStatus) => {
    const batch = visible;
    if (batch.length === 0 || !(await workspace.confirmDiscardChanges())) return;
    const confirmed = await workspace.confirmDialog(t("wiki.review.batchDryRun"), batchDryRunText(batch, status, t), true);
    if (!confirmed) return;
    activity.setBusy(true);
    banners.setErrorMessage(null);
    banners.setNotice(null);
    try {
      let note = "";
      if (needsNote(status)) {
        const answer = await workspace.promptDialog(
          t("wiki.review.noteForVisible"),
          "",
          t("wiki.review.itemCount", { count: batch.length }),
        );
        if (answer === null) return;
        note = answer.trim();
      }
      const update = reviewUpdate(status, note, Date.now());
      // One item after the other, so that a failure stops at a known item and
      // the items before it stay decided.
      let done = 0;
      let failure: { id: string; error: unknown } | null = null;
      for (const item of batch) {
        try {
          await client.setMeta(item.id, update);
          done += 1;
        } catch (error) {
          failure = { id: item.id, error };
          break;
        }
      }
      await loadReviewQueue();
      await reloadOpenPage();
      if (failure === null) {
        workspace.showNotice(t("wiki.notices.updatedReviewItems", { count: done, verification: statusText(status) }));
      } else {
        const where = t("wiki.review.batchStoppedAt", { id: failure.id, done, count: batch.length });
        banners.setErrorMessage(t("wiki.errors.batchReview", { error: `${where}: ${String(failure.error)}` }));
      }
    } finally {
      activity.setBusy(false);
    }
  };

  return {
    items,
    visible,
    groups,
    counts,
    sources,
    cards,
    historyByBlock,
    statusFilter,
    setStatusFilter,
    sourceFilter,
    setSourceFilter,
    minConfidence,
    setMinConfidence,
    textFilter,
    setTextFilter,
    groupBy,
    setGroupBy,
    loadReviewQueue,
    reviewBlock,
    editReviewNote,
    toggleReviewHistory,
    openEvidence,
    reviewVisibleItems,
  };
}

export type ReviewQueue = ReturnType<typeof useReviewQueue>;
