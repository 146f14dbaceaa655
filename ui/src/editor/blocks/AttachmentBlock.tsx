import { createReactBlockSpec } from "@blocknote/react";
import { Link2 } from "lucide-react";

export const createAttachmentBlock = createReactBlockSpec(
  { type: "wikiAttachment", propSchema: { name: { default: "attachment" }, path: { default: "" } }, content: "none" },
  {
    render: ({ block, editor }) => (
      <div className="wiki-custom-block wiki-attachment-block">
        <Link2 size={14} />
        <input
          className="wiki-attachment-name"
          value={block.props.name}
          onChange={(event) => editor.updateBlock(block, { props: { name: event.target.value } })}
        />
        <input
          className="wiki-attachment-path"
          value={block.props.path}
          onChange={(event) => editor.updateBlock(block, { props: { path: event.target.value } })}
        />
      </div>
    ),
  },
);
