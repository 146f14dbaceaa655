// The editor's side menu, placed as BlockNote places it, but shown and
// hidden at once. BlockNote's own controller fades the menu out over a
// quarter second when the user starts typing: a run of renders inside the
// first keystrokes, then the menu's whole tree torn down a few keys later.
// Here the menu stays mounted once drawn and is only hidden, so the
// keystroke that hides it changes one style.
import { useFloating } from "@floating-ui/react";
import { useBlockNoteEditor, useUIPluginState } from "@blocknote/react";
import { useEffect, useMemo } from "react";
import type { WikiEditor } from "./schema";
import { SideMenuBridge } from "./SideMenuBridge";

/** Above the editor's own popovers, as BlockNote stacks its side menu. */
const SIDE_MENU_Z_INDEX = 1000;

export function WikiSideMenuController() {
  const editor = useBlockNoteEditor() as unknown as WikiEditor;
  const sideMenu = editor.sideMenu;
  // Subscribed once; a new function per render would subscribe again on each.
  const onUpdate = useMemo(() => sideMenu.onUpdate.bind(sideMenu), [sideMenu]);
  const state = useUIPluginState(onUpdate);
  const shown = state?.show ?? false;
  const referencePos = state?.referencePos ?? null;
  const { refs, update, floatingStyles } = useFloating({ open: shown, placement: "left-start" });
  useEffect(() => {
    if (referencePos === null) return;
    refs.setReference({ getBoundingClientRect: () => referencePos });
    update();
  }, [referencePos, refs, update]);
  if (state === undefined) return null;
  return (
    <div ref={refs.setFloating} style={{ ...floatingStyles, display: shown ? "flex" : "none", zIndex: SIDE_MENU_Z_INDEX }}>
      <SideMenuBridge
        block={state.block as never}
        editor={editor as never}
        blockDragStart={sideMenu.blockDragStart}
        blockDragEnd={sideMenu.blockDragEnd}
        freezeMenu={sideMenu.freezeMenu}
        unfreezeMenu={sideMenu.unfreezeMenu}
      />
    </div>
  );
}
