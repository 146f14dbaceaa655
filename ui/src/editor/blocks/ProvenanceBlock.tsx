import { createReactBlockSpec } from "@blocknote/react";
import { FileText } from "lucide-react";
import { translateText } from "../translateText";

const sources = ["direct_extract", "llm_generated", "user_created"] as const;

// Caption (the field's fixed name), prop, placeholder.
const textFields = [
  ["source_doc", "sourceDoc", () => translateText("wiki.provenance.sourceDoc", "source_doc")],
  ["source_locator", "sourceLocator", () => translateText("wiki.provenance.sourceLocator", "source_locator")],
  ["confidence", "confidence", () => translateText("wiki.confidence", "confidence")],
  ["model_id", "modelId", () => "model_id"],
  ["agent_session_id", "agentSessionId", () => "agent_session_id"],
] as const;

export const createProvenanceBlock = createReactBlockSpec(
  {
    type: "wikiProvenance",
    propSchema: {
      source: { default: "direct_extract", values: sources },
      sourceDoc: { default: "" },
      sourceLocator: { default: "" },
      confidence: { default: "" },
      modelId: { default: "" },
      agentSessionId: { default: "" },
      extraProps: { default: "" },
    },
    content: "inline",
  },
  {
    render: ({ block, editor, contentRef }) => {
      const update = (prop: string, value: string) => editor.updateBlock(block, { props: { [prop]: value } });
      const extra = translateText("wiki.provenance.extraProps", "extra key:: value");
      return (
        <div className="wiki-custom-block wiki-provenance-block">
          <div className="wiki-custom-block-label" contentEditable={false}>
            <FileText size={13} />
            {translateText("wiki.insert.provenance", "Provenance")}
          </div>
          <div className="wiki-provenance-fields" contentEditable={false}>
            <label className="wiki-provenance-field">
              <span>source</span>
              <select value={block.props.source} onChange={(event) => update("source", event.target.value)}>
                {sources.map((source) => (
                  <option key={source} value={source}>
                    {source}
                  </option>
                ))}
              </select>
            </label>
            {textFields.map(([caption, prop, placeholder]) => (
              <label key={prop} className="wiki-provenance-field">
                <span>{caption}</span>
                <input
                  value={block.props[prop]}
                  placeholder={placeholder()}
                  onChange={(event) => update(prop, event.target.value)}
                />
              </label>
            ))}
            <label className="wiki-provenance-field wiki-provenance-extra-field">
              <span>{extra}</span>
              <textarea
                rows={2}
                value={block.props.extraProps}
                placeholder={extra}
                onChange={(event) => update("extraProps", event.target.value)}
              />
            </label>
          </div>
          <div ref={contentRef} className="wiki-custom-inline wiki-provenance-note" />
        </div>
      );
    },
  },
);
