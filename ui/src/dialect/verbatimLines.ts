// Which lines of a page are code or display-formula bodies: rewriting them
// (tables) or reading them as formulas would change what the user wrote.

const fenceLine = /^\s*(`{3,}|~{3,})/;
const mathFence = /^\s*\$\$(\s+\^b-[A-Za-z0-9_-]+)?\s*$/;
const indented = /^( {4}|\t)/;

export function isMathFenceLine(line: string): boolean {
  return mathFence.test(line);
}

/** For each line: true when it lies in fenced or indented code. */
export function codeLines(lines: readonly string[]): boolean[] {
  const inCode = lines.map(() => false);
  let fence = "";
  let previousBlank = true;
  let previousIndentedCode = false;
  lines.forEach((line, i) => {
    if (fence !== "") {
      inCode[i] = true;
      const close = fenceLine.exec(line);
      if (close && close[1][0] === fence[0] && close[1].length >= fence.length && line.trim() === close[1]) {
        fence = "";
      }
    } else {
      const open = fenceLine.exec(line);
      if (open) {
        inCode[i] = true;
        fence = open[1];
      } else if (line.trim() !== "" && indented.test(line) && (previousBlank || previousIndentedCode)) {
        inCode[i] = true;
      }
    }
    previousIndentedCode = inCode[i] && fence === "" && indented.test(line);
    previousBlank = line.trim() === "";
  });
  return inCode;
}

/** For each line: true when it lies in code or between two "$$" fence lines. */
export function verbatimLines(lines: readonly string[]): boolean[] {
  const verbatim = codeLines(lines);
  for (let i = 0; i < lines.length; i++) {
    if (verbatim[i] || !mathFence.test(lines[i])) continue;
    let close = i + 1;
    while (close < lines.length && (verbatim[close] || !mathFence.test(lines[close]))) close++;
    if (close >= lines.length) continue;
    for (let j = i; j <= close; j++) verbatim[j] = true;
    i = close;
  }
  return verbatim;
}
