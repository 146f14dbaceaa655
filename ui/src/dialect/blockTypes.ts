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
  /** The block's text as loaded, its children included. */
  raw: string;
  /**
   * The anchor the page carries when the editor id had to differ from it (a
   * page carrying one anchor twice): written in place of the editor id.
   */
  anchor?: string;
  /** The text between the block before and this one (for the page: before the first block). */
  before?: string;
  /** The block's own text as loaded, its children left out. */
  own?: string;
  /** What the writer gives for the block's own text as loaded. */
  written?: string;
  /** The id of the block's parent as loaded; none at the top. */
  parent?: string;
  /** The block's type as loaded. */
  type?: string;
  /** For the page: the text after the last block. */
  after?: string;
  /** For the page: its line end. */
  lineEnd?: string;
  /** For the page: its indentation step below a list item. */
  indentUnit?: string;
}

/** The source map's key of the page's own record: no block id is empty. */
export const PAGE_RECORD = "";

export type SourceMap = Record<string, SourceRecord>;
