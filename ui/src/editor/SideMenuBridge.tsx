// BlockNote's side menu inside a bridge element that freezes it while the
// pointer or the keyboard focus is inside, so its menus stay with their
// block. Drawn again only when the block or the editor changes: hiding the
// menu on the first keystroke walks it through several positioning and
// fading renders of its controller, and each would otherwise draw the menu
// and its popovers again while the user types.
import { SideMenu, type SideMenuProps } from "@blocknote/react";
import { memo } from "react";

export const SideMenuBridge = memo(function SideMenuBridge(props: SideMenuProps) {
  return (
    <div
      className="wiki-blocknote-side-menu-bridge"
      onFocus={props.freezeMenu}
      onBlur={props.unfreezeMenu}
      onMouseEnter={props.freezeMenu}
      onMouseLeave={props.unfreezeMenu}
      onPointerEnter={props.freezeMenu}
      onPointerLeave={props.unfreezeMenu}
    >
      <SideMenu {...props} />
    </div>
  );
});
