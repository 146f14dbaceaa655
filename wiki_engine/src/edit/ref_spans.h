// Where the references the index takes from a page stand in the page's
// text. The index reads each block's text, so a reference is found again in
// the lines its block was read from: a rewrite that edits only these spans
// changes exactly what the index counts as a reference, in code as
// anywhere else, and nothing it does not read (front matter, HTML outside
// any block, a property line folded into another block).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace wiki {

struct RefSpan {
  size_t begin = 0;  // byte range [begin, end) of the page text
  size_t end = 0;
  std::string raw_text;  // the reference as the index holds it
};

// The spans of the bracketed references of `text` ("[[...]]", "![[...]]"
// and "((id))"; tags and media paths are not rewritten), in text order and
// not overlapping. A reference written over a line break, or with
// backslash escapes, is found in its written form; one whose source cannot
// be told apart is left out.
std::vector<RefSpan> bracketed_ref_spans(std::string_view text);

}  // namespace wiki
