// A stand-in for the block editor in workspace tests: it reports itself
// ready with the blocks it was given, and `stand` lets a test change the
// document and report the change as typing would, and `failWith` makes it
// refuse its blocks. Used through
// vi.mock("…/WorkspaceEditor", () => import("…/standInEditor")).
import { useEffect } from "react";
import type { EditorBlock } from "../dialect/blockTypes";

export const stand = { document: [] as EditorBlock[], onChange: () => {}, failWith: null as string | null };

export default function StandInEditor(props: {
  blocks: EditorBlock[];
  onReady: (e: unknown) => void;
  onChange: () => void;
}) {
  // As the real editor does when it refuses a page's blocks.
  if (stand.failWith !== null) throw new Error(stand.failWith);
  useEffect(() => {
    stand.document = structuredClone(props.blocks);
    stand.onChange = props.onChange;
    props.onReady({
      get document() {
        return stand.document;
      },
      getTextCursorPosition: () => {
        throw new Error("no cursor");
      },
      getSelection: () => undefined,
    });
  }, []);
  return <div data-testid="stand-in-editor" />;
}
