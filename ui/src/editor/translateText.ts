// The text of `key` in the current language; English until the catalogue
// of the interface's languages is wired in.
export function translateText(_key: string, english: string): string {
  return english;
}
