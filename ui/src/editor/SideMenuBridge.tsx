// BlockNote's side menu inside a bridge element that freezes it while the
// pointer or the keyboard focus is inside, so its menus stay with their
// block. Drawn again only when what it shows or acts on changes, not for
// each keystroke that hides it or each copy of its block.
import { SideMenu, type SideMenuProps } from "@blocknote/react";
import { memo } from "react";

/**
 * The menu is drawn again only when what it shows or acts on changed.
 * BlockNote hands over a new copy of the hovered block after every change of
 * the document, also when the user only typed into it. The menu reads the
 * block's id, type and props, and whether it is empty (the add button opens
 * the block menu in an empty block and adds a block after a full one); a
 * table's menu writes its cells back, so a table is always the latest copy.
 */
function sameMenu(before: SideMenuProps, after: SideMenuProps): boolean {
  const keys = Object.keys(after) as (keyof SideMenuProps)[];
  return keys.every((key) => (key === "block" ? sameMenuBlock(before.block, after.block) : before[key] === after[key]));
}

function sameMenuBlock(before: SideMenuProps["block"], after: SideMenuProps["block"]): boolean {
  if (before === after) return true;
  return (
    before.id === after.id &&
    before.type === after.type &&
    after.type !== "table" &&
    isEmptyBlock(before) === isEmptyBlock(after) &&
    JSON.stringify(before.props) === JSON.stringify(after.props)
  );
}

const isEmptyBlock = (block: SideMenuProps["block"]) => Array.isArray(block.content) && block.content.length === 0;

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
}, sameMenu);
