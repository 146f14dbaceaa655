// @vitest-environment jsdom
// What the wiki's own blocks show in a mounted editor.
import { BlockNoteView } from "@blocknote/mantine";
import { useCreateBlockNote } from "@blocknote/react";
import { cleanup, render, waitFor } from "@testing-library/react";
import { afterEach, describe, expect, it } from "vitest";
import type { EditorBlock } from "../dialect/blockTypes";
import { wikiEditorSchema, type WikiEditor } from "./schema";

let editor: WikiEditor | undefined;

// jsdom has no media queries; the editor's component kit asks for one.
window.matchMedia ??= (query: string) =>
  ({ matches: false, media: query, addEventListener() {}, removeEventListener() {}, addListener() {}, removeListener() {} }) as never;

function Editor({ blocks }: { blocks: EditorBlock[] }) {
  editor = useCreateBlockNote({ schema: wikiEditorSchema, initialContent: blocks as never });
  return <BlockNoteView editor={editor} />;
}

/** The mounted editor, once the block's own markup (drawn after mounting) is there. */
async function show(blocks: EditorBlock[], selector: string): Promise<HTMLElement> {
  const { container } = render(<Editor blocks={blocks} />);
  await waitFor(() => expect(container.querySelector(selector)).not.toBeNull());
  return container;
}

describe("custom blocks in the editor", () => {
  afterEach(cleanup);

  it.each([
    ["an empty formula shows an empty preview", "", (preview: Element) => expect(preview.innerHTML).toBe("")],
    ["an invalid formula shows KaTeX's error", "\\frac{1}{", (preview: Element) => expect(preview.querySelector(".katex-error")).not.toBeNull()],
    ["a formula shows its preview", "x^2", (preview: Element) => expect(preview.querySelector(".katex-display")).not.toBeNull()],
  ])("%s", async (_, source, check) => {
    const shown = await show([{ id: "f", type: "wikiFormula", content: source }], ".wiki-formula-preview");
    check(shown.querySelector(".wiki-formula-block .wiki-formula-preview")!);
    expect(shown.querySelector(".wiki-formula-source")).not.toBeNull();
  });

  it.each([
    [{ url: "", name: "photo.png" }, "photo.png"],
    [{ url: "asset://x/a.png", name: "a.png" }, "asset://x/a.png"],
  ])("shows an image from its url, else its name: %j", async (props, address) => {
    const shown = await show([{ id: "i", type: "image", props: { ...props, caption: "Cap" } }], ".wiki-image-block");
    const image = shown.querySelector(".wiki-image-block img")!;
    expect(image.getAttribute("src")).toBe(address);
    expect(image.getAttribute("alt")).toBe("Cap");
  });

  it("shows a placeholder for an image without address and keeps its caption editable", async () => {
    const shown = await show([{ id: "i", type: "image", props: { url: "", name: "" } }], ".wiki-image-block");
    expect(shown.querySelector(".wiki-image-placeholder")?.textContent).toBe("Image");
    expect(shown.querySelector<HTMLInputElement>("input.wiki-image-caption")?.placeholder).toBe("Caption");
  });

  it("restyles a callout when its kind changes", async () => {
    const shown = await show([{ id: "c", type: "wikiCallout", props: { kind: "note" }, content: "x" }], ".wiki-callout-note");
    editor!.updateBlock("c", { props: { kind: "todo" } });
    await waitFor(() => expect(shown.querySelector(".wiki-callout-block")?.classList.contains("wiki-callout-todo")).toBe(true));
  });

  it("shows provenance fields under their fixed names", async () => {
    const shown = await show(
      [{ id: "p", type: "wikiProvenance", props: { source: "llm_generated", modelId: "m" }, content: "n" }],
      ".wiki-provenance-fields",
    );
    const captions = [...shown.querySelectorAll(".wiki-provenance-field > span")].map((span) => span.textContent);
    expect(captions).toEqual(["source", "source_doc", "source_locator", "confidence", "model_id", "agent_session_id", "extra key:: value"]);
    expect(shown.querySelector<HTMLSelectElement>(".wiki-provenance-fields select")?.value).toBe("llm_generated");
  });
});
