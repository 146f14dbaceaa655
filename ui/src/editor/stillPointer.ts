// Chromium sends a mouse move without movement whenever the layout under a
// resting pointer changes: after every keystroke. The editor's side menu,
// which hides while the user types, would take each one for a hover, come
// back and be drawn again per key. A move to where the pointer already was
// says nothing new, so it is dropped before the document's listeners hear it.
export function dropStillMouseMoves(target: Window = window): () => void {
  let last: { x: number; y: number } | null = null;
  const onMove = (event: MouseEvent) => {
    if (last !== null && event.clientX === last.x && event.clientY === last.y) {
      event.stopImmediatePropagation();
      return;
    }
    last = { x: event.clientX, y: event.clientY };
  };
  target.addEventListener("mousemove", onMove, true);
  return () => target.removeEventListener("mousemove", onMove, true);
}
