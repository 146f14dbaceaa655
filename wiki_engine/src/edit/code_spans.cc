/*
 * Finds the code in a page in one pass over its lines. code_ranges cuts the text into lines and
 * remembers where the current paragraph began; an opening fence, a blank line or the end of the
 * text closes that paragraph, and only then does add_spans search it for inline spans. Backticks
 * inside a fenced block therefore never pair with any outside it. All positions are byte offsets
 * into the whole text.
 */
#include "edit/code_spans.h"

#include <optional>

#include "wiki_engine/util/unicode.h"

namespace wiki {
namespace {

struct Line {
  size_t begin = 0;
  size_t end = 0;   // before the line feed
  size_t next = 0;  // after it
};

// A line feed at the very end adds no empty line: "a\nb" and "a\nb\n" both give two lines. Without
// it the last line has `next` equal to `end`, which is the text's size and stops the loop.
std::vector<Line> split_lines(std::string_view text) {
  std::vector<Line> lines;
  size_t at = 0;
  while (at < text.size()) {
    const size_t feed = text.find('\n', at);
    const size_t end = feed == std::string_view::npos ? text.size() : feed;
    lines.push_back({at, end, feed == std::string_view::npos ? end : feed + 1});
    at = lines.back().next;
  }
  return lines;
}

std::string_view without_indent(std::string_view line) {
  const size_t first = line.find_first_not_of(" \t");
  return first == std::string_view::npos ? std::string_view() : line.substr(first);
}

// The fence `line` opens: its character and length.
struct Fence {
  char mark = '`';
  size_t length = 0;
};

std::optional<Fence> opening_fence(std::string_view line) {
  const std::string_view rest = without_indent(line);
  if (rest.empty() || (rest[0] != '`' && rest[0] != '~')) return std::nullopt;
  const size_t run = std::min(rest.find_first_not_of(rest[0]), rest.size());
  if (run < 3) return std::nullopt;
  // A backtick fence's info text holds no backtick.
  if (rest[0] == '`' && rest.substr(run).find('`') != std::string_view::npos) return std::nullopt;
  return Fence{rest[0], run};
}

// Only white space may follow the marks, so "```cc" does not close a fence. A blank line gives a
// run of 0, below the least fence length of 3.
bool closes(std::string_view line, const Fence& fence) {
  const std::string_view rest = without_indent(line);
  const size_t run = std::min(rest.find_first_not_of(fence.mark), rest.size());
  return run >= fence.length && trim_unicode(rest.substr(run)).empty();
}

bool is_blank(std::string_view line) { return trim_unicode(line).empty(); }

// Inline code spans of one paragraph [begin, end) of `text`.
void add_spans(std::string_view text, size_t begin, size_t end, std::vector<TextRange>& out) {
  size_t at = begin;
  while (at < end) {
    const size_t open = text.find('`', at);
    if (open == std::string_view::npos || open >= end) return;
    const size_t open_end = std::min(text.find_first_not_of('`', open), end);
    const size_t length = open_end - open;
    size_t search = open_end;
    std::optional<size_t> close_end;
    while (search < end) {
      const size_t close = text.find('`', search);
      if (close == std::string_view::npos || close >= end) break;
      const size_t run_end = std::min(text.find_first_not_of('`', close), end);
      // Only a run of exactly the opening length closes: in "`` a`b ``" the single backtick is
      // passed over, and the span is the byte range [0, 9).
      if (run_end - close == length) {
        close_end = run_end;
        break;
      }
      search = run_end;
    }
    if (!close_end) {
      at = open_end;  // no closing run: the backticks are text
      continue;
    }
    out.push_back({open, *close_end});
    at = *close_end;
  }
}

}  // namespace

std::vector<TextRange> code_ranges(std::string_view text) {
  std::vector<TextRange> ranges;
  const std::vector<Line> lines = split_lines(text);
  constexpr size_t kNone = std::string_view::npos;
  size_t paragraph = kNone;  // where the current run of prose lines began
  auto end_paragraph = [&](size_t end) {
    if (paragraph != kNone) add_spans(text, paragraph, end, ranges);
    paragraph = kNone;
  };
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string_view line = text.substr(lines[i].begin, lines[i].end - lines[i].begin);
    if (std::optional<Fence> fence = opening_fence(line)) {
      // The paragraph's spans go in before the fence's own range, which keeps the ranges in order.
      end_paragraph(lines[i].begin);
      size_t j = i + 1;
      while (j < lines.size() &&
             !closes(text.substr(lines[j].begin, lines[j].end - lines[j].begin), *fence)) {
        ++j;
      }
      const size_t end = j < lines.size() ? lines[j].end : text.size();
      ranges.push_back({lines[i].begin, end});
      // The loop's own step then moves past the closing line. For an unclosed fence `j` equals
      // lines.size(), so the loop ends.
      i = j;
      continue;
    }
    if (is_blank(line)) {
      end_paragraph(lines[i].begin);
    } else if (paragraph == kNone) {
      paragraph = lines[i].begin;
    }
  }
  end_paragraph(text.size());
  return ranges;
}

}  // namespace wiki
