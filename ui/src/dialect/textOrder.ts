// The reader's alphabetical order, as `a.localeCompare(b)` gives it. One
// collator serves every comparison: `localeCompare` builds one per call,
// which dominates sorting a page list of ten thousand titles.
export const compareText: (a: string, b: string) => number = new Intl.Collator().compare;
