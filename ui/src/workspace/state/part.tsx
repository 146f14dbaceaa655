// One part of the workspace state, owned by one feature: a small store that
// holds the part's fields, a setter per field, and the subscriptions of the
// components that read it. `get()` always gives the latest values, so an
// operation that awaits reads what is current when it resumes, not what was
// rendered when it started. A component reads the fields it names and
// renders again only when one of those changes.
import { createContext, useContext, useRef, useSyncExternalStore, type ReactNode } from "react";

type Update<T> = T | ((current: T) => T);

/** `setDirty` for `dirty`, and so on; each takes a value or an updater. */
export type Setters<S> = {
  [K in keyof S & string as `set${Capitalize<K>}`]: (next: Update<S[K]>) => void;
};

export type Part<S> = Setters<S> & {
  get(): S;
  subscribe(listener: () => void): () => void;
};

// No field holds a function, so a function given to a setter is an updater.
export function createPart<S extends object>(initial: S): Part<S> {
  let state = initial;
  const listeners = new Set<() => void>();
  const part: Record<string, unknown> = {
    get: () => state,
    subscribe: (listener: () => void) => {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
  };
  for (const key of Object.keys(initial) as (keyof S & string)[]) {
    part[`set${key[0].toUpperCase()}${key.slice(1)}`] = (next: Update<S[typeof key]>) => {
      const value = typeof next === "function" ? (next as (current: S[typeof key]) => S[typeof key])(state[key]) : next;
      if (Object.is(value, state[key])) return;
      state = { ...state, [key]: value };
      for (const listener of [...listeners]) listener();
    };
  }
  return part as Part<S>;
}

/** The named fields of a part; the component renders again when one of them changes. */
export function usePartFields<S, K extends keyof S>(part: Part<S>, keys: readonly K[]): Pick<S, K> {
  const last = useRef<Pick<S, K> | null>(null);
  const read = () => {
    const state = part.get();
    const before = last.current;
    if (before !== null && keys.every((key) => Object.is(before[key], state[key]))) return before;
    const picked = {} as Pick<S, K>;
    for (const key of keys) picked[key] = state[key];
    last.current = picked;
    return picked;
  };
  return useSyncExternalStore(part.subscribe, read);
}

/**
 * A part's context and hooks: `create` makes a store (from the part's
 * defaults, with any fields given), `Provider` hands it down, `useStore`
 * gives it to operations without subscribing, `useFields` subscribes to the
 * fields named.
 */
export function definePart<S extends object>(name: string, defaults: () => S) {
  const Context = createContext<Part<S> | null>(null);
  const useStore = (): Part<S> => {
    const part = useContext(Context);
    if (part === null) throw new Error(`the ${name} part is read outside its provider`);
    return part;
  };
  return {
    create: (fields: Partial<S> = {}) => createPart<S>({ ...defaults(), ...fields }),
    Provider: ({ part, children }: { part: Part<S>; children?: ReactNode }) => (
      <Context.Provider value={part}>{children}</Context.Provider>
    ),
    useStore,
    useFields: <K extends keyof S>(...keys: K[]) => usePartFields(useStore(), keys),
  };
}
