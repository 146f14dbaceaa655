// The panel inside the workspace, against a small in-memory back end whose
// status answers can be held back, to show which answer wins.
import { act, cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { I18nextProvider } from "react-i18next";
import { afterEach, expect, it } from "vitest";
import { i18n } from "../i18n";
import type { Shell } from "../shell";
import { fakeBackEnd, startAnswers } from "../testing/fakeBackEnd";
import { WikiWorkspace } from "../workspace/WikiWorkspace";

afterEach(cleanup);

const task = (id: string, title: string) => ({
  id,
  kind: "ingest",
  title,
  status: "awaiting_confirmation",
  plan: { summary: "", operations: [] },
  report: { applied: 0 },
});
const tasks = [task("task-a", "Ingest a.md"), task("task-b", "Ingest b.md")];
const eventsOf = (id: string) => [{ id: 1, message: `event of ${id}` }];

it("keeps the current selection's events when an earlier selection's answer comes late", async () => {
  const heldBack: (() => void)[] = [];
  const { client } = fakeBackEnd({
    ...startAnswers(),
    wiki_workflow_list: () => tasks,
    wiki_workflow_status: ({ taskId }) => {
      const view = { task: tasks.find((entry) => entry.id === taskId), events: eventsOf(String(taskId)) };
      if (taskId === "task-b") return view;
      return new Promise((resolve) => heldBack.push(() => resolve(view)));
    },
  });
  const shell = { openFile: async () => null } as unknown as Shell;
  render(
    <I18nextProvider i18n={i18n}>
      <WikiWorkspace client={client} shell={shell} />
    </I18nextProvider>,
  );

  const select = (await screen.findByTestId("wiki-workflow-select")) as HTMLSelectElement;
  await waitFor(() => expect(heldBack.length).toBeGreaterThan(0));
  fireEvent.change(select, { target: { value: "task-b" } });
  await screen.findByText("event of task-b");

  await act(async () => heldBack.forEach((release) => release()));
  expect(select.value).toBe("task-b");
  expect(screen.getByTestId("wiki-workflow-events").textContent).toBe("event of task-b");
});
