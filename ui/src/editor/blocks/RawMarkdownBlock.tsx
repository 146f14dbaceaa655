import { createReactBlockSpec } from "@blocknote/react";
import { CodeXml } from "lucide-react";
import { translateText } from "../translateText";

export const createRawMarkdownBlock = createReactBlockSpec(
  { type: "wikiRawMarkdown", propSchema: { raw: { default: "" } }, content: "none" },
  {
    render: ({ block, editor }) => (
      <div className="wiki-custom-block wiki-raw-markdown-block">
        <div className="wiki-custom-block-label">
          <CodeXml size={13} />
          {translateText("wiki.rawMarkdown", "Raw Markdown")}
        </div>
        <textarea
          spellCheck={false}
          value={block.props.raw}
          onChange={(event) => editor.updateBlock(block, { props: { raw: event.target.value } })}
        />
      </div>
    ),
  },
);
