import { createReactBlockSpec } from "@blocknote/react";
import { Sigma } from "lucide-react";
import { renderMath } from "../../dialect/math";
import { translateText } from "../translateText";

interface InlineText {
  text?: string;
}

export const createFormulaBlock = createReactBlockSpec(
  { type: "wikiFormula", propSchema: { display: { default: true } }, content: "inline" },
  {
    render: ({ block, contentRef }) => {
      const source = (block.content as InlineText[]).map((item) => item.text ?? "").join("");
      return (
        <div className="wiki-custom-block wiki-formula-block">
          <div className="wiki-custom-block-label" contentEditable={false}>
            <Sigma size={13} />
            {translateText("wiki.insert.formula", "Formula")}
          </div>
          <div
            className="wiki-formula-preview"
            contentEditable={false}
            dangerouslySetInnerHTML={{ __html: renderMath(source, block.props.display) }}
          />
          <div ref={contentRef} className="wiki-custom-inline wiki-formula-source" />
        </div>
      );
    },
  },
);
