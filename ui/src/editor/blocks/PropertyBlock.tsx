import { createReactBlockSpec } from "@blocknote/react";

export const createPropertyBlock = createReactBlockSpec(
  { type: "wikiProperty", propSchema: { key: { default: "status" } }, content: "inline" },
  {
    render: ({ block, editor, contentRef }) => (
      <div className="wiki-custom-block wiki-property-block">
        <input
          className="wiki-property-key"
          spellCheck={false}
          value={block.props.key}
          onChange={(event) => editor.updateBlock(block, { props: { key: event.target.value } })}
        />
        <span className="wiki-property-separator" contentEditable={false}>
          ::
        </span>
        <div ref={contentRef} className="wiki-custom-inline wiki-property-value" />
      </div>
    ),
  },
);
