// Where a page's text holds code: fenced code blocks and inline code spans.
// Reference rewriting leaves these alone, since the index takes no
// reference from code and an example written there is the author's text.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace wiki {

// A byte range [begin, end) of the text.
struct TextRange {
  size_t begin = 0;
  size_t end = 0;
};

// The code ranges of `text` in order, not overlapping. A fence opens with
// three or more backticks or tildes after optional white space and closes
// at a line of at least as many of the same character; one never closed
// runs to the end. Outside fences a run of backticks opens a span that the
// next run of the same length closes, within the same paragraph; a run
// that is never closed is plain text.
std::vector<TextRange> code_ranges(std::string_view text);

// Calls fn(begin, end) for each stretch of `text` outside its code ranges,
// in order; the stretches and the code ranges together cover the text.
template <typename Fn>
void for_each_prose_range(std::string_view text, Fn fn) {
  size_t at = 0;
  for (const TextRange& code : code_ranges(text)) {
    fn(at, code.begin);
    at = code.end;
  }
  fn(at, text.size());
}

}  // namespace wiki
