import { createReactBlockSpec } from "@blocknote/react";
import { translateText } from "../translateText";

const kinds = [
  ["note", "wiki.callout.note", "Note"],
  ["source", "wiki.callout.source", "Source"],
  ["warning", "wiki.callout.warning", "Warning"],
  ["todo", "wiki.callout.todo", "Todo"],
] as const;

export const createCalloutBlock = createReactBlockSpec(
  {
    type: "wikiCallout",
    propSchema: { kind: { default: "note", values: ["note", "source", "warning", "todo"] } },
    content: "inline",
  },
  {
    render: ({ block, editor, contentRef }) => (
      <div className={`wiki-custom-block wiki-callout-block wiki-callout-${block.props.kind}`}>
        <select
          className="wiki-callout-kind"
          value={block.props.kind}
          onChange={(event) =>
            editor.updateBlock(block, { props: { kind: event.target.value as (typeof kinds)[number][0] } })
          }
        >
          {kinds.map(([value, key, english]) => (
            <option key={value} value={value}>
              {translateText(key, english)}
            </option>
          ))}
        </select>
        <div ref={contentRef} className="wiki-custom-inline wiki-callout-content" />
      </div>
    ),
  },
);
