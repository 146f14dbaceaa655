// The editor's block objects as the conversion reads and writes them: the
// shape of BlockNote's blocks, kept loose so that pure code and tests need no
// editor.

export interface TextStyles {
  bold?: boolean;
  italic?: boolean;
  strike?: boolean;
  code?: boolean;
  [other: string]: unknown;
}

export interface TextRun {
  type: "text";
  text: string;
  styles?: TextStyles;
  href?: string;
  url?: string;
}

export interface LinkItem {
  type: "link";
  href: string;
  content: string | TextRun[];
}

export interface InlineMathItem {
  type: "wikiInlineMath";
  props: { latex: string };
}

export type InlineItem = TextRun | LinkItem | InlineMathItem;

export type InlineContent = string | InlineItem[];

export interface TableCell {
  type: "tableCell";
  content: InlineContent;
  props: {
    colspan: number;
    rowspan: number;
    textColor: string;
    backgroundColor: string;
    textAlignment: string;
  };
}

export interface TableContent {
  type: "tableContent";
  rows: { cells: (TableCell | InlineContent)[] }[];
}

export interface EditorBlock {
  id?: string;
  type: string;
  props?: Record<string, unknown>;
  content?: InlineContent | TableContent;
  children?: EditorBlock[];
}

export interface SourceRecord {
  /** The block's text as loaded, trailing white space removed. */
  raw: string;
  /** What the writer gave for the freshly loaded block. */
  serialized: string;
  /**
   * The anchor the page carries when the editor id had to differ from it (a
   * page carrying one anchor twice): written in place of the editor id.
   */
  anchor?: string;
}

export type SourceMap = Record<string, SourceRecord>;
