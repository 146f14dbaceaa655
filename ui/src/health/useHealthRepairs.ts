// The health panel's operations: refreshing the report and the three
// repairs the back end offers.
import { useRef } from "react";
import { useTranslation } from "react-i18next";
import type { WikiClient } from "../wikiClient";
import { useActivityPart } from "../workspace/state/activityState";
import { useBannersPart } from "../workspace/state/bannersState";
import { useHealthStatePart } from "../workspace/state/healthState";
import { usePageSessionPart } from "../workspace/state/pageSession";
import { useWorkspace } from "../workspace/workspaceContext";
import { healthReportOf, rewriteTargetFrom, type HealthReport } from "./healthReport";

/** What a repair's commands end with: a notice to show, or an error text. */
interface RepairOutcome {
  notice?: string;
  error?: string;
}

export function useHealthRepairs(client: WikiClient) {
  const { t } = useTranslation();
  const workspace = useWorkspace();
  const health = useHealthStatePart();
  const session = usePageSessionPart();
  const banners = useBannersPart();
  const activity = useActivityPart();
  // Operations resume after awaits; they call the latest operations, and
  // read the parts as they are then, not as rendered when they started.
  const latest = useRef(workspace);
  latest.current = workspace;

  const currentReport = (): HealthReport | null => {
    const report = health.get().health;
    return report === null ? null : healthReportOf(report);
  };

  const rereadAfterRepair = async () => {
    await Promise.all([latest.current.reloadHealth(), latest.current.reloadWiki()]);
    const selected = session.get().selectedPage;
    if (selected !== null) await latest.current.loadPage(selected);
  };

  /**
   * Runs a repair with the busy flag set and the banners cleared. Its
   * commands give a notice or an error text; either way the report, the page
   * list and the open page are read again, since a command may have changed
   * files before it failed. A failed re-read after a failure keeps the
   * failure's own text and the report shown before.
   */
  const repair = async (failureKey: string, commands: () => Promise<RepairOutcome>) => {
    activity.setBusy(true);
    latest.current.clearBanners();
    try {
      let outcome: RepairOutcome;
      try {
        outcome = await commands();
      } catch (error) {
        outcome = { error: t(failureKey, { error: String(error) }) };
      }
      if (outcome.error === undefined) {
        await rereadAfterRepair();
        if (outcome.notice !== undefined) latest.current.showNotice(outcome.notice);
      } else {
        await rereadAfterRepair().catch(() => {});
        banners.setErrorMessage(outcome.error);
      }
    } catch (error) {
      latest.current.fail(failureKey, error);
    } finally {
      activity.setBusy(false);
    }
  };

  const refreshHealth = async () => {
    latest.current.clearBanners();
    try {
      await latest.current.reloadHealth();
    } catch (error) {
      latest.current.fail("wiki.errors.refreshHealth", error);
    }
  };

  // One command per page, all at once; a page that fails does not hold back
  // the others, and the banner names the first failing page of the report.
  const assignMissingAnchors = async () => {
    const pages = currentReport()?.unanchored_pages ?? [];
    if (pages.length === 0 || !(await latest.current.confirmDiscardChanges())) return;
    await repair("wiki.errors.assignAnchors", async () => {
      const results = await Promise.allSettled(pages.map((page) => client.assignAnchors(page.id)));
      const failed = results.findIndex((result) => result.status === "rejected");
      if (failed < 0) return {};
      const error = String((results[failed] as PromiseRejectedResult).reason);
      return { error: t("wiki.errors.assignAnchorsFor", { page: pages[failed].id, error }) };
    });
  };

  // One anchor after the other, in report order; the first failure ends the
  // loop, and the anchors fixed before it stay fixed and are counted.
  const fixAllDuplicateAnchors = async () => {
    const duplicates = currentReport()?.duplicate_anchors ?? [];
    if (duplicates.length === 0 || !(await latest.current.confirmDiscardChanges())) return;
    const confirmed = await latest.current.confirmDialog(
      t("wiki.dialogs.fixDuplicateIds"),
      t("wiki.dialogs.fixDuplicateIdsMessage", { count: duplicates.length }),
      true,
    );
    if (!confirmed) return;
    await repair("wiki.errors.fixDuplicateAnchors", async () => {
      let total = 0;
      for (const duplicate of duplicates) {
        try {
          total += Number((await client.fixDuplicateAnchor(duplicate.id)).changed ?? 0);
        } catch (error) {
          const values = { anchor: duplicate.id, count: total, error: String(error) };
          return { error: t("wiki.errors.fixDuplicateAnchorsStopped", values) };
        }
      }
      return { notice: t("wiki.notices.fixedDuplicateAnchors", { count: total }) };
    });
  };

  const fixOneDuplicateAnchor = async (anchor: string) => {
    if (!(await latest.current.confirmDiscardChanges())) return;
    await repair("wiki.errors.fixDuplicateAnchor", async () => {
      const answer = await client.fixDuplicateAnchor(anchor);
      return { notice: t("wiki.notices.fixedDuplicateAnchor", { count: Number(answer.changed ?? 0), anchor }) };
    });
  };

  const rewriteReference = async (target: string, initial: string) => {
    if (!(await latest.current.confirmDiscardChanges())) return;
    const answer = await latest.current.promptDialog(
      t("wiki.dialogs.rewriteRef"),
      initial,
      t("wiki.dialogs.currentTarget", { target }),
    );
    const to = rewriteTargetFrom(answer, target);
    if (to === null) return;
    await repair("wiki.errors.rewriteRef", async () => {
      const count = await client.rewriteRef(target, to);
      return { notice: t("wiki.notices.rewroteRefs", { count, from: target, to }) };
    });
  };

  return { refreshHealth, assignMissingAnchors, fixAllDuplicateAnchors, fixOneDuplicateAnchor, rewriteReference };
}

export type HealthRepairs = ReturnType<typeof useHealthRepairs>;
