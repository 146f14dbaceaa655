// The Ask panel of the sidebar: a question to the back end, its one answer
// and the passages it cites, each of which opens its block or page.
import { ChevronDown, ChevronRight, Loader2 } from "lucide-react";
import { useState, type FormEvent } from "react";
import { useTranslation } from "react-i18next";
import type { AskAnswer, AskCitation, WikiClient } from "../wikiClient";
import { useBannersPart } from "../workspace/state/bannersState";
import { useWorkflowsState, useWorkflowsStatePart } from "../workspace/state/workflowsState";
import { useWorkspace } from "../workspace/workspaceContext";
import "../organize/organize.css";

export const ASK_CITATION_LIMIT = 8;

export function AskPanel({ client }: { client: WikiClient }) {
  const { t } = useTranslation();
  const workspace = useWorkspace();
  const banners = useBannersPart();
  const panels = useWorkflowsStatePart();
  const { askPanelOpen: open } = useWorkflowsState("askPanelOpen");
  const [question, setQuestion] = useState("");
  const [answer, setAnswer] = useState<AskAnswer | null>(null);
  const [busy, setBusy] = useState(false);

  const askWiki = async (event: FormEvent) => {
    event.preventDefault();
    const trimmed = question.trim();
    if (trimmed === "") {
      banners.setErrorMessage(t("wiki.ask.emptyQuestion"));
      return;
    }
    setBusy(true);
    banners.setErrorMessage(null);
    banners.setNotice(null);
    try {
      setAnswer(await client.ask(trimmed, ASK_CITATION_LIMIT));
    } catch (error) {
      // The previous answer stays on screen.
      workspace.fail("wiki.errors.ask", error);
    } finally {
      setBusy(false);
    }
  };

  const openCitation = (citation: AskCitation) => {
    if (citation.block_id) void workspace.openBlock(citation.page_id, citation.block_id);
    else void workspace.openPage(citation.page_id);
  };

  return (
    <form className="wiki-sidebar-panel" data-testid="wiki-ask-panel" onSubmit={(event) => void askWiki(event)}>
      <div className="wiki-panel-head">
        <span>{t("wiki.ask.title")}</span>
        {busy && open && <Loader2 size={13} className="wiki-spin" />}
        <button
          type="button"
          data-testid="wiki-ask-toggle-button"
          title={t(open ? "wiki.ask.collapse" : "wiki.ask.expand")}
          onClick={() => panels.setAskPanelOpen((value) => !value)}
        >
          {open ? <ChevronDown size={13} /> : <ChevronRight size={13} />}
        </button>
      </div>
      {open && (
        <div className="wiki-sidebar-panel-body">
          <textarea
            className="wiki-ask-input"
            data-testid="wiki-ask-input"
            rows={3}
            value={question}
            placeholder={t("wiki.ask.placeholder")}
            onChange={(event) => setQuestion(event.target.value)}
          />
          <button
            type="submit"
            className="wiki-ask-submit wiki-accent-fill"
            data-testid="wiki-ask-submit-button"
            disabled={busy || question.trim() === ""}
          >
            {t(busy ? "wiki.ask.busy" : "wiki.ask.submit")}
          </button>
          {answer !== null && <AnswerBlock answer={answer} onOpen={openCitation} />}
        </div>
      )}
    </form>
  );
}

function AnswerBlock({ answer, onOpen }: { answer: AskAnswer; onOpen: (citation: AskCitation) => void }) {
  const { t } = useTranslation();
  return (
    <div className="wiki-ask-answer" data-testid="wiki-ask-answer">
      <p className="wiki-ask-text" data-testid="wiki-ask-answer-text">
        {answer.answer !== "" ? answer.answer : t("wiki.ask.noAnswer")}
      </p>
      {answer.citations.length > 0 && (
        <>
          <div className="wiki-muted">{t("wiki.ask.sources")}</div>
          <ul className="wiki-ask-sources">
            {answer.citations.map((citation, k) => (
              <li key={`${citation.id}-${k}`}>
                <button
                  type="button"
                  className="wiki-ask-citation"
                  data-testid="wiki-ask-citation"
                  title={citation.content}
                  onClick={() => onOpen(citation)}
                >
                  <span className="wiki-ask-citation-head">
                    <span>
                      [{citation.id}] {citation.page_title !== "" ? citation.page_title : citation.page_id}
                    </span>
                    {/* A page citation has no line; line 0 is none either. */}
                    {citation.src_line ? <span className="wiki-muted">:{citation.src_line}</span> : null}
                  </span>
                  <span className="wiki-ask-citation-id">{citation.block_id ?? citation.page_id}</span>
                </button>
              </li>
            ))}
          </ul>
        </>
      )}
      {answer.warnings.length > 0 && (
        <p className="wiki-ask-warnings" data-testid="wiki-ask-warnings">
          {t("wiki.ask.warnings")}: {answer.warnings.join("; ")}
        </p>
      )}
    </div>
  );
}
