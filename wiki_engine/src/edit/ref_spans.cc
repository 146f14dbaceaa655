#include "edit/ref_spans.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <utility>

#include "edit/block_lines.h"
#include "syntax/claimed_ranges.h"
#include "wiki_engine/parser/page_parser.h"
#include "wiki_engine/util/unicode.h"

namespace wiki {
namespace {

// Tags and media paths are the other kinds; a media path may look like a
// link and still be none.
bool is_bracketed(RefKind kind) { return kind != RefKind::Tag && kind != RefKind::Media; }

bool is_blank_char(char c) { return c == ' ' || c == '\t'; }

// Where `raw`, as the parser gave it, ends when it is written at `at`,
// before `limit`: the same bytes, except that a space may be a line break
// with the white space and quote marks around it (the parser reads a soft
// break as one space), and a punctuation character may be escaped with a
// backslash.
std::optional<size_t> written_end(std::string_view text, size_t at, size_t limit,
                                  std::string_view raw) {
  size_t t = at;
  for (const char c : raw) {
    if (c == ' ') {
      size_t k = t;
      while (k < limit && is_blank_char(text[k])) ++k;
      if (k < limit && text[k] == '\r') ++k;
      if (k < limit && text[k] == '\n') {
        ++k;
        while (k < limit && (is_blank_char(text[k]) || text[k] == '>')) ++k;
        t = k;
        continue;
      }
    }
    if (t < limit && text[t] == c) {
      ++t;
    } else if (t + 1 < limit && text[t] == '\\' && text[t + 1] == c &&
               std::ispunct(static_cast<unsigned char>(c))) {
      t += 2;
    } else {
      return std::nullopt;
    }
  }
  return t;
}

// The first unclaimed place in [from, limit) where `raw` is written.
std::optional<std::pair<size_t, size_t>> find_written(std::string_view text, size_t from,
                                                      size_t limit, std::string_view raw,
                                                      const ClaimedRanges& claims) {
  for (size_t at = text.find(raw.front(), from); at != std::string_view::npos && at < limit;
       at = text.find(raw.front(), at + 1)) {
    const std::optional<size_t> end = written_end(text, at, limit, raw);
    if (end && !claims.overlaps(at, *end)) return std::pair(at, *end);
  }
  return std::nullopt;
}

}  // namespace

std::vector<RefSpan> bracketed_ref_spans(std::string_view text) {
  const size_t body = text.starts_with("\xEF\xBB\xBF") ? 3 : 0;
  // Invalid bytes become U+FFFD for the parser, as for the index; lines
  // stay where they are.
  const std::string lossy = is_utf8(text) ? std::string() : utf8_lossy(text);
  const ParsedPage page = parse_page(lossy.empty() ? text : std::string_view(lossy));

  std::vector<size_t> line_starts = {body};
  for (size_t at = text.find('\n', body); at != std::string_view::npos;
       at = text.find('\n', at + 1)) {
    line_starts.push_back(at + 1);
  }
  auto line_start = [&](size_t line) {
    return line < line_starts.size() ? line_starts[line] : text.size();
  };

  // A block's own lines run to the next block. A list item's later
  // paragraphs stand after its children, so what is not found there is
  // looked for in its whole subtree.
  const std::vector<ParsedBlock>& blocks = page.blocks;
  std::vector<RefSpan> spans;
  ClaimedRanges claims;
  std::vector<std::pair<size_t, const Ref*>> unfound;  // block index, reference
  for (size_t i = 0; i < blocks.size(); ++i) {
    const size_t first = first_line_of(blocks[i]);
    const size_t own_end =
        i + 1 < blocks.size() ? std::max(first_line_of(blocks[i + 1]), first + 1) : kToEndOfFile;
    size_t cursor = line_start(first);
    for (const Ref& ref : blocks[i].refs) {
      if (!is_bracketed(ref.kind)) continue;
      auto found = find_written(text, cursor, line_start(own_end), ref.raw_text, claims);
      if (!found) {
        unfound.emplace_back(i, &ref);
        continue;
      }
      claims.claim(found->first, found->second);
      spans.push_back({found->first, found->second, ref.raw_text});
      cursor = found->second;
    }
  }
  for (const auto& [i, ref] : unfound) {
    size_t subtree_end = kToEndOfFile;
    for (size_t j = i + 1; j < blocks.size(); ++j) {
      if (blocks[j].depth <= blocks[i].depth) {
        subtree_end = first_line_of(blocks[j]);
        break;
      }
    }
    const size_t from = line_start(first_line_of(blocks[i]));
    auto found = find_written(text, from, line_start(subtree_end), ref->raw_text, claims);
    if (!found) continue;
    claims.claim(found->first, found->second);
    spans.push_back({found->first, found->second, ref->raw_text});
  }
  std::sort(spans.begin(), spans.end(),
            [](const RefSpan& a, const RefSpan& b) { return a.begin < b.begin; });
  return spans;
}

}  // namespace wiki
