// Answers the local back end never gives, through the workspace with an
// in-memory back end: an empty answer text, and a citation on line 0.
import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { I18nextProvider } from "react-i18next";
import { afterEach, expect, it } from "vitest";
import { i18n } from "../i18n";
import { fakeBackEnd, startAnswers } from "../testing/fakeBackEnd";
import { WikiWorkspace } from "../workspace/WikiWorkspace";

afterEach(cleanup);

const citation = { id: "c1", page_id: "pages/a.md", page_title: "", block_id: "b-x1", src_line: 0, content: "the passage" };

it("shows an empty answer as none, with its citations and warnings, and no line 0", async () => {
  const { client } = fakeBackEnd({
    ...startAnswers(),
    wiki_ask: () => ({ answer: "", citations: [citation], warnings: ["first", "second"] }),
  });
  render(
    <I18nextProvider i18n={i18n}>
      <WikiWorkspace client={client} />
    </I18nextProvider>,
  );
  fireEvent.change(await screen.findByTestId("wiki-ask-input"), { target: { value: "why?" } });
  fireEvent.click(screen.getByTestId("wiki-ask-submit-button"));

  expect((await screen.findByTestId("wiki-ask-answer-text")).textContent).toBe("No answer returned.");
  // The page id stands in for an empty title; no line number for line 0.
  expect(screen.getByTestId("wiki-ask-citation").textContent).toBe("[c1] pages/a.mdb-x1");
  expect(screen.getByTestId("wiki-ask-citation").getAttribute("title")).toBe("the passage");
  expect(screen.getByTestId("wiki-ask-warnings").textContent).toBe("Warnings: first; second");
});
