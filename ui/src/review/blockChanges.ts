// The review queue changes blocks that the inspector may be showing (a note
// written as a property line); it tells the inspector here, so the inspector
// reads the block again without the two panels sharing state.
type Listener = (blockId: string) => void;

const listeners = new Set<Listener>();

export function announceBlockChanged(blockId: string): void {
  for (const listener of listeners) listener(blockId);
}

/** Returns the function that stops listening. */
export function onBlockChanged(listener: Listener): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}
