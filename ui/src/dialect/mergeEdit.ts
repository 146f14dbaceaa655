// An edit of a block carried over to the text the block was loaded from. The
// writer's form of the block as loaded (`base`) and as edited (`changed`)
// differ only where the user typed; the page's own spelling of the block
// (`source`) may differ from `base` anywhere (emphasis marks, escapes,
// spacing). The edited span of `base` is found in `source` through an
// alignment of the two, and only that span is replaced.

/** Beyond this many differing characters the alignment is not worth its time. */
const MAX_DIFFERENCES = 500;

/**
 * For each character of `a`, the index of the character of `b` it is
 * aligned with, or -1 (Myers' shortest edit script); null when the texts
 * differ in more than `MAX_DIFFERENCES` characters.
 */
function align(a: string, b: string): Int32Array | null {
  const n = a.length;
  const m = b.length;
  const max = Math.min(n + m, MAX_DIFFERENCES);
  const offset = max + 1;
  const v = new Int32Array(2 * max + 3);
  const trace: Int32Array[] = [];
  let found = -1;
  for (let d = 0; d <= max && found < 0; d++) {
    trace.push(v.slice());
    for (let k = -d; k <= d; k += 2) {
      let x = k === -d || (k !== d && v[offset + k - 1] < v[offset + k + 1]) ? v[offset + k + 1] : v[offset + k - 1] + 1;
      let y = x - k;
      while (x < n && y < m && a.charCodeAt(x) === b.charCodeAt(y)) {
        x++;
        y++;
      }
      v[offset + k] = x;
      if (x >= n && y >= m) {
        found = d;
        break;
      }
    }
  }
  if (found < 0) return null;
  const matched = new Int32Array(n).fill(-1);
  let x = n;
  let y = m;
  for (let d = found; d > 0; d--) {
    const before = trace[d];
    const k = x - y;
    const down = k === -d || (k !== d && before[offset + k - 1] < before[offset + k + 1]);
    const previousK = down ? k + 1 : k - 1;
    const previousX = before[offset + previousK];
    const previousY = previousX - previousK;
    while (x > previousX && y > previousY) matched[--x] = --y;
    x = previousX;
    y = previousY;
  }
  while (x > 0 && y > 0) matched[--x] = --y;
  return matched;
}

/** Where a cut before `a[at]` falls in `b`, leaning to the text before it. */
function mapStart(matched: Int32Array, at: number, bLength: number): number {
  let i = at - 1;
  while (i >= 0 && matched[i] < 0) i--;
  let position = i < 0 ? 0 : matched[i] + 1;
  // Marks of `a` just before the cut that `b` spells otherwise: `b`'s own
  // marks go before the cut too, so an edit after "*x*" lands after "_x_".
  const unmatchedBefore = at - 1 - i;
  let j = i + 1;
  while (j < matched.length && matched[j] < 0) j++;
  const nextInB = j < matched.length ? matched[j] : bLength;
  position += Math.min(unmatchedBefore, nextInB - position);
  return position;
}

/** Where a cut before `a[at]` falls in `b`, leaning to the text after it. */
function mapEnd(matched: Int32Array, at: number, bLength: number): number {
  let i = at;
  while (i < matched.length && matched[i] < 0) i++;
  let j = at - 1;
  while (j >= 0 && matched[j] < 0) j--;
  const position = i < matched.length ? matched[i] : bLength;
  const previousInB = j >= 0 ? matched[j] + 1 : 0;
  return position - Math.min(i - at, position - previousInB);
}

/**
 * `source` with the edit that turns `base` into `changed`; `changed` itself
 * when no alignment of `base` with `source` is found.
 */
export function mergeEdit(base: string, changed: string, source: string): string {
  if (base === changed) return source;
  if (base === source) return changed;
  let prefix = 0;
  const shorter = Math.min(base.length, changed.length);
  while (prefix < shorter && base.charCodeAt(prefix) === changed.charCodeAt(prefix)) prefix++;
  let suffix = 0;
  while (
    suffix < shorter - prefix &&
    base.charCodeAt(base.length - 1 - suffix) === changed.charCodeAt(changed.length - 1 - suffix)
  ) {
    suffix++;
  }
  const matched = align(base, source);
  if (matched === null) return changed;
  const start = mapStart(matched, prefix, source.length);
  // An insertion replaces nothing, not even the marks `source` has there.
  const removes = base.length - suffix > prefix;
  const end = removes ? Math.max(start, mapEnd(matched, base.length - suffix, source.length)) : start;
  return source.slice(0, start) + changed.slice(prefix, changed.length - suffix) + source.slice(end);
}
