// Whether two values decoded from the back end's JSON hold the same thing
// throughout: a list read again unchanged can then be kept as it was, and
// nothing drawn from it is drawn again. It runs over every field of a list
// of ten thousand pages, so it walks with plain loops and allocates nothing.
export function sameJsonValue(a: unknown, b: unknown): boolean {
  if (a === b) return true;
  if (typeof a !== "object" || typeof b !== "object" || a === null || b === null) return false;
  if (Array.isArray(a) || Array.isArray(b)) {
    if (!Array.isArray(a) || !Array.isArray(b) || a.length !== b.length) return false;
    for (let index = 0; index < a.length; index++) if (!sameJsonValue(a[index], b[index])) return false;
    return true;
  }
  const aFields = a as Record<string, unknown>;
  const bFields = b as Record<string, unknown>;
  let unmatched = 0;
  for (const key in aFields) {
    if (!Object.hasOwn(bFields, key) || !sameJsonValue(aFields[key], bFields[key])) return false;
    unmatched++;
  }
  for (const key in bFields) if (Object.hasOwn(bFields, key)) unmatched--;
  return unmatched === 0;
}
