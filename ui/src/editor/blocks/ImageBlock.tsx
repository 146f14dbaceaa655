import { createReactBlockSpec } from "@blocknote/react";
import { translateText } from "../translateText";

const imageProps = {
  textAlignment: { default: "left", values: ["left", "center", "right", "justify"] },
  backgroundColor: { default: "default" },
  name: { default: "" },
  url: { default: "" },
  caption: { default: "" },
  showPreview: { default: true },
  previewWidth: { default: undefined, type: "number" },
} as const;

export const createImageBlock = createReactBlockSpec(
  { type: "image", propSchema: imageProps, content: "none" },
  {
    render: ({ block, editor }) => {
      const address = block.props.url || block.props.name;
      const width = block.props.previewWidth;
      const style = typeof width === "number" && width !== 0 ? { width: `${width}px`, maxWidth: "100%" } : undefined;
      return (
        <figure className={`wiki-image-block wiki-image-align-${block.props.textAlignment || "left"}`} contentEditable={false}>
          {address !== "" ? (
            <img src={address} alt={block.props.caption} draggable={false} style={style} />
          ) : (
            <div className="wiki-image-placeholder">{translateText("wiki.insert.image", "Image")}</div>
          )}
          <input
            className="wiki-image-caption"
            spellCheck={false}
            placeholder={translateText("wiki.image.caption", "Caption")}
            value={block.props.caption}
            onChange={(event) => editor.updateBlock(block, { props: { caption: event.target.value } })}
          />
        </figure>
      );
    },
    toExternalHTML: ({ block }) => (
      <figure>
        <img src={block.props.url || block.props.name} alt={block.props.caption} />
        {block.props.caption !== "" && <figcaption>{block.props.caption}</figcaption>}
      </figure>
    ),
  },
);
