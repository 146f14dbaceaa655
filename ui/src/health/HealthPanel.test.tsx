// The health panel on its own: it shows the report its part holds, and its
// repairs and refresh read the report back into that part, with failures in
// the banner.
import { act, cleanup, fireEvent, screen, waitFor } from "@testing-library/react";
import { afterEach, expect, it } from "vitest";
import { fakeBackEnd, pageRecord, startAnswers } from "../testing/fakeBackEnd";
import { renderPanel } from "../testing/renderPanel";
import type { WikiHealthReport } from "../wikiClient";
import { HealthPanel } from "./HealthPanel";

afterEach(cleanup);

const unanchored = (...ids: string[]): WikiHealthReport => ({
  dead_refs: [],
  orphans: [],
  duplicate_anchors: [],
  ambiguous_links: [],
  unanchored_pages: ids.map((id) => pageRecord(id)),
  flagged_blocks: [],
  rejected_blocks: [],
});
const unanchoredCount = () => screen.getAllByTestId("wiki-health-unanchored-page").length;

function healthPanel(report: WikiHealthReport, answers: Parameters<typeof fakeBackEnd>[0] = {}) {
  const backEnd = fakeBackEnd({ ...startAnswers(), wiki_assign_anchors: () => null, ...answers });
  const parts = renderPanel(() => <HealthPanel client={backEnd.client} />, {
    client: backEnd.client,
    seeds: { health: { health: report } },
  });
  return { backEnd, parts };
}

it("shows the report its part holds, and a refresh replaces it with the back end's", async () => {
  const { parts } = healthPanel(unanchored("pages/a.md", "pages/b.md"), { wiki_health: () => unanchored("pages/b.md") });
  expect(unanchoredCount()).toBe(2);
  fireEvent.click(screen.getByTestId("wiki-health-refresh-button"));
  await waitFor(() => expect(unanchoredCount()).toBe(1));
  expect(parts.health.get().health).toEqual(unanchored("pages/b.md"));
});

it("a failed refresh names itself and keeps the report shown", async () => {
  const { backEnd, parts } = healthPanel(unanchored("pages/a.md"));
  backEnd.failing.set("wiki_health", "database is locked");
  fireEvent.click(screen.getByTestId("wiki-health-refresh-button"));
  await waitFor(() => expect(parts.banners.get().errorMessage).toBe("Refresh health report failed: database is locked"));
  expect(unanchoredCount()).toBe(1);
});

it("Fix anchors runs busy, anchors every page, names the one that failed and reads the report back", async () => {
  const { backEnd, parts } = healthPanel(unanchored("pages/a.md", "pages/b.md"), {
    wiki_health: () => unanchored("pages/b.md"),
  });
  backEnd.holding.add("wiki_assign_anchors");
  fireEvent.click(screen.getByTestId("wiki-health-fix-anchors-button"));
  await waitFor(() => expect(backEnd.held).toHaveLength(2));
  // The panel's buttons follow the workspace's busy flag while the repair runs.
  expect(parts.activity.get().busy).toBe(true);
  expect(screen.getByTestId("wiki-health-fix-anchors-button")).toHaveProperty("disabled", true);
  await act(async () => {
    backEnd.take("wiki_assign_anchors").resolve(null);
    backEnd.take("wiki_assign_anchors").reject("permission denied");
  });
  await waitFor(() =>
    expect(parts.banners.get().errorMessage).toBe("Assign anchors failed for pages/b.md: permission denied"),
  );
  expect(backEnd.sent("wiki_assign_anchors").map((args) => args.page)).toEqual(["pages/a.md", "pages/b.md"]);
  expect(parts.activity.get().busy).toBe(false);
  expect(unanchoredCount()).toBe(1);
});
