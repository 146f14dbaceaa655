// Finding and managing pages: the search box, the page tree's folders, and
// the page-level commands (create, daily note, import, rename, delete, index
// sync). Each command reads back what it changed.
import { useTranslation } from "react-i18next";
import { pagePathFromInput } from "../dialect/pageLinks";
import { shell as defaultShell, type PickedFile, type Shell } from "../shell";
import { isMissingPageFile, type Backlink, type WikiClient } from "../wikiClient";
import { searchRequest, targetOf, targetSearchRequest } from "./search";
import type { PageLifecycle } from "./usePageLifecycle";
import { useActivityPart } from "./state/activityState";
import { useBannersPart } from "./state/bannersState";
import { useLayoutPart } from "./state/layoutState";
import { usePageSessionPart } from "./state/pageSession";
import { useSearchStatePart } from "./state/searchState";

/** The title a new page starts with: its file name without ".md". */
export function titleFromPath(path: string): string {
  const name = path.slice(path.lastIndexOf("/") + 1).replace(/\.md$/i, "");
  return name !== "" ? name : path.replace(/\.md$/i, "");
}

export function renameTarget(answer: string): string {
  return answer.endsWith(".md") ? answer : answer + ".md";
}

/** The link targets that may refer to a page: its id, without ".md", and its bare file name. */
export function backlinkTargets(pageId: string): string[] {
  const withoutExtension = pageId.replace(/\.md$/i, "");
  const name = pageId.slice(pageId.lastIndexOf("/") + 1).replace(/\.md$/i, "");
  return [...new Set([pageId, withoutExtension, name !== "" ? name : pageId])];
}

interface BacklinkLike {
  src_block?: { id?: string };
  raw_text?: string;
}

/** One per source block and raw text. */
export function distinctBacklinks(lists: readonly BacklinkLike[][]): BacklinkLike[] {
  const seen = new Set<string>();
  const kept: BacklinkLike[] = [];
  for (const link of lists.flat()) {
    const key = `${link.src_block?.id ?? ""}\n${link.raw_text ?? ""}`;
    if (seen.has(key)) continue;
    seen.add(key);
    kept.push(link);
  }
  return kept;
}

export function usePageCommands(client: WikiClient, page: PageLifecycle, shell: Shell = defaultShell) {
  const { t } = useTranslation();
  const session = usePageSessionPart();
  const search = useSearchStatePart();
  const banners = useBannersPart();
  const layout = useLayoutPart();
  const activity = useActivityPart();

  const closeResults = () => {
    search.setPageHits([]);
    search.setBlockHits([]);
  };

  const runSearch = async (limit?: number) => {
    const request = searchRequest(search.get().searchText, limit);
    if (request === null) {
      closeResults();
      search.setSearchHasMore(false);
      return;
    }
    banners.setErrorMessage(null);
    try {
      const result = await client.searchUnified(request);
      search.setPageHits(result.pages);
      search.setBlockHits(result.blocks);
      search.setSearchLimit(result.limit);
      search.setSearchNextLimit(result.next_limit);
      search.setSearchHasMore(result.has_more);
      if (result.pages.length === 0 && result.blocks.length === 0) page.showNotice(t("wiki.noSearchResults"));
    } catch (error) {
      page.fail("wiki.errors.search", error);
    }
  };

  const loadMoreResults = async () => {
    const next = search.get().searchNextLimit;
    if (next !== null) await runSearch(next);
  };

  const changeSearchText = (text: string) => {
    search.setSearchText(text);
    if (text.trim() === "") {
      closeResults();
      search.setSearchHasMore(false);
    }
  };

  const clearSearch = () => {
    search.setSearchText("");
    closeResults();
    search.setSearchHasMore(false);
  };

  const closeSearch = () => {
    closeResults();
    search.setSearchHasMore(false);
  };

  const searchForTarget = (text: string) => {
    const target = targetOf(text);
    search.setSearchText(target);
    banners.setErrorMessage(null);
    void (async () => {
      try {
        const result = await client.searchUnified(targetSearchRequest(target));
        search.setPageHits(result.pages);
        search.setBlockHits(result.blocks);
      } catch (error) {
        page.fail("wiki.errors.search", error);
      }
    })();
  };

  const openPageResult = async (pageId: string) => {
    if (await page.openPage(pageId)) closeResults();
  };

  const openBlockResult = async (pageId: string, blockId: string) => {
    if (await page.openPage(pageId)) {
      closeResults();
      page.focusBlock(blockId);
    }
  };

  const toggleDir = (path: string) =>
    layout.setExpandedDirs((dirs) => {
      const next = new Set(dirs);
      if (next.has(path)) next.delete(path);
      else next.add(path);
      return next;
    });

  // Its file decides: the list can still hold a page deleted outside the
  // application. Only a file known to be gone counts as absent, so that no
  // write replaces a file that merely failed to read.
  const pageExists = async (path: string) =>
    client.read(path).then(
      () => true,
      (error: unknown) => !isMissingPageFile(error),
    );

  const createPage = async () => {
    if (!(await page.confirmDiscardChanges())) return;
    const answer = await page.promptDialog(
      t("wiki.createPage"),
      "",
      t("wiki.dialogs.createPageMessage"),
      "pages/topic.md",
      t("wiki.createPage"),
    );
    if (answer === null || answer.trim() === "") return;
    const path = pagePathFromInput(answer.trim());
    if (path === "") return;
    try {
      // A write without an expected hash would replace an existing page:
      // that page is opened instead, untouched.
      if (!(await pageExists(path))) {
        await client.write(path, `# ${titleFromPath(path)}\n\n`);
        await client.assignAnchors(path);
      }
      await page.reloadWiki();
    } catch (error) {
      page.fail("wiki.errors.createPage", error);
      return;
    }
    await page.loadPage(path);
  };

  const createDailyNote = async () => {
    if (!(await page.confirmDiscardChanges())) return;
    let pageId: string;
    try {
      pageId = await client.newDaily();
      await page.reloadWiki();
    } catch (error) {
      page.fail("wiki.errors.dailyNote", error);
      return;
    }
    await page.loadPage(pageId);
  };

  const importFile = async () => {
    if (!(await page.confirmDiscardChanges())) return;
    page.clearBanners();
    let chosen: PickedFile | null;
    try {
      chosen = await shell.openFile();
    } catch (error) {
      page.fail("wiki.errors.import", error);
      return;
    }
    if (chosen === null) return;
    activity.setBusy(true);
    try {
      const result = await shell.withPath(chosen, (path) => client.import(path));
      await Promise.all([page.reloadWiki(), page.reloadHealth()]);
      const opened = result.extracted_path || result.page_id;
      if (opened) await page.loadPage(opened);
    } catch (error) {
      page.fail("wiki.errors.import", error);
    } finally {
      activity.setBusy(false);
    }
  };

  const renameSelectedPage = async () => {
    const pageId = session.get().selectedPage;
    if (pageId === null) return;
    if (page.settleChanges() && !(await page.savePage())) return;
    const answer = await page.promptDialog(t("wiki.dialogs.renamePage"), pageId, "", "pages/topic.md");
    const trimmed = answer?.trim() ?? "";
    if (trimmed === "" || trimmed === pageId) return;
    activity.setBusy(true);
    page.clearBanners();
    try {
      const result = await client.renamePage(pageId, renameTarget(trimmed));
      await Promise.all([page.reloadWiki(), page.reloadHealth()]);
      await page.loadPage(result.to);
      if (result.rewritten_refs > 0) {
        page.showNotice(t("wiki.notices.renamedPage", { count: result.rewritten_refs }));
      }
    } catch (error) {
      page.fail("wiki.errors.renamePage", error);
    } finally {
      activity.setBusy(false);
    }
  };

  const deleteSelectedPage = async () => {
    const pageId = session.get().selectedPage;
    if (pageId === null) return;
    if (!(await page.confirmDiscardChanges())) return;
    const lists = await Promise.all(
      backlinkTargets(pageId).map((target) =>
        client.backlinks(target).catch((): Backlink[] => []),
      ),
    );
    const count = distinctBacklinks(lists).length;
    const confirmed = await page.confirmDialog(
      t("wiki.dialogs.deletePageTitle"),
      t("wiki.dialogs.deletePageMessage", {
        page: pageId,
        count,
        warning: count !== 0 ? t("wiki.dialogs.deletePageWarning") : "",
      }),
      true,
    );
    if (!confirmed) return;
    activity.setBusy(true);
    page.clearBanners();
    try {
      await client.deletePage(pageId);
      session.setSelectedPage(null);
      session.setOutline(null);
      session.setPageText("");
      session.setImageUrls({});
      session.setContentHash("");
      session.setBaselineMarkdown("");
      session.setDirty(false);
      session.setSelectedBlockId(null);
      await Promise.all([page.reloadWiki(), page.reloadHealth()]);
    } catch (error) {
      page.fail("wiki.errors.deletePage", error);
    } finally {
      activity.setBusy(false);
    }
  };

  const reindexWiki = async (full: boolean) => {
    if (page.settleChanges() && !(await page.savePage())) return;
    activity.setBusy(true);
    (full ? activity.setReindexing : activity.setSyncing)(true);
    page.clearBanners();
    try {
      const report = await client.reindex(full);
      await Promise.all([page.reloadWiki(), page.reloadHealth()]);
      const selected = session.get().selectedPage;
      if (selected !== null) await page.loadPage(selected);
      const values = { scanned: report.scanned, updated: report.updated, deleted: report.deleted, blocks: report.blocks };
      page.showNotice(t(full ? "wiki.notices.reindexed" : "wiki.notices.syncedIndex", values));
    } catch (error) {
      page.fail("wiki.errors.reindex", error);
    } finally {
      activity.setBusy(false);
      activity.setReindexing(false);
      activity.setSyncing(false);
    }
  };

  return {
    runSearch,
    loadMoreResults,
    changeSearchText,
    clearSearch,
    closeSearch,
    searchForTarget,
    openPageResult,
    openBlockResult,
    toggleDir,
    createPage,
    createDailyNote,
    importFile,
    renameSelectedPage,
    deleteSelectedPage,
    reindexWiki,
  };
}

export type PageCommands = ReturnType<typeof usePageCommands>;
