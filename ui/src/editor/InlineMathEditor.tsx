import { createReactInlineContentSpec } from "@blocknote/react";
import { useEffect, useRef, useState } from "react";
import { renderMath } from "../dialect/math";

export const INLINE_MATH_UPDATED = "wiki-inline-math-updated";

interface InlineMathEditorProps {
  latex: string;
  onCommit: (latex: string) => void;
}

/** An inline formula shown as one atom; a click edits its source in a pop-over. */
export function InlineMathEditor({ latex, onCommit }: InlineMathEditorProps) {
  const [editing, setEditing] = useState(false);
  const [draft, setDraft] = useState(latex);
  const input = useRef<HTMLInputElement>(null);
  // Blur follows Enter and Escape: only the first of them decides.
  const settled = useRef(false);

  useEffect(() => {
    if (!editing) setDraft(latex);
  }, [latex, editing]);

  useEffect(() => {
    if (editing && input.current) {
      input.current.focus();
      input.current.select();
    }
  }, [editing]);

  const commit = () => {
    if (settled.current) return;
    settled.current = true;
    setEditing(false);
    const next = draft.trim();
    if (next !== "" && next !== latex) {
      onCommit(next);
      window.dispatchEvent(new Event(INLINE_MATH_UPDATED));
    } else {
      setDraft(latex);
    }
  };

  const cancel = () => {
    if (settled.current) return;
    settled.current = true;
    setDraft(latex);
    setEditing(false);
  };

  const stop = (event: React.SyntheticEvent) => event.stopPropagation();

  return (
    <span
      className={"wiki-inline-math-wrapper" + (editing ? " wiki-inline-math-editing" : "")}
      contentEditable={false}
      data-testid="wiki-inline-math-editor"
      title={`$${latex}$`}
      onMouseDown={stop}
      onClick={(event) => {
        event.stopPropagation();
        event.preventDefault();
        if (!editing) {
          settled.current = false;
          setEditing(true);
        }
      }}
    >
      <span
        className="wiki-inline-math wiki-inline-math-editor"
        dangerouslySetInnerHTML={{ __html: renderMath(latex, false) }}
      />
      {editing && (
        <span className="wiki-inline-math-popover" onMouseDown={stop} onClick={stop}>
          <input
            ref={input}
            data-testid="wiki-inline-math-input"
            aria-label="LaTeX"
            spellCheck={false}
            value={draft}
            onChange={(event) => setDraft(event.target.value)}
            onKeyDown={(event) => {
              event.stopPropagation();
              if (event.key === "Enter") {
                event.preventDefault();
                commit();
              } else if (event.key === "Escape") {
                event.preventDefault();
                cancel();
              }
            }}
            onBlur={commit}
          />
        </span>
      )}
    </span>
  );
}

export const inlineMathSpec = createReactInlineContentSpec(
  { type: "wikiInlineMath", propSchema: { latex: { default: "" } }, content: "none" },
  {
    render: ({ inlineContent, updateInlineContent }) => (
      <InlineMathEditor
        latex={inlineContent.props.latex}
        onCommit={(latex) => updateInlineContent({ type: "wikiInlineMath", props: { latex } })}
      />
    ),
    toExternalHTML: ({ inlineContent }) => (
      <span
        className="wiki-inline-math"
        dangerouslySetInnerHTML={{ __html: renderMath(inlineContent.props.latex, false) }}
      />
    ),
  },
);
