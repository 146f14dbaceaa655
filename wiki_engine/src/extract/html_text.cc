/*
 * Reduces HTML to plain text by pattern replacement, without building a tree. Line-breaking tags
 * become line breaks and list items get a dash, the remaining tags are removed, entities are
 * decoded, and finally white space is trimmed from line ends and from the whole text.
 */
#include "extract/html_text.h"

#include <array>
#include <utility>
#include <vector>

#include "syntax/pattern.h"
#include "wiki_engine/util/lines.h"
#include "wiki_engine/util/unicode.h"

namespace wiki {
namespace {

struct Replacement {
  const char* pattern;
  const char* with;
};

// Applied in this order, each over the whole text before the next.
constexpr std::array<Replacement, 7> kTagReplacements = {{
    {"(?i)<\\s*br\\s*/?\\s*>", "\n"},
    {"(?i)</\\s*p\\s*>", "\n\n"},
    {"(?i)</\\s*div\\s*>", "\n"},
    {"(?i)</\\s*li\\s*>", "\n"},
    {"(?i)<\\s*li[^>]*>", "- "},
    {"(?i)</\\s*h[1-6]\\s*>", "\n\n"},
    {"(?s)<[^>]+>", ""},
}};

constexpr std::array<std::pair<std::string_view, std::string_view>, 6> kEntities = {{
    {"&nbsp;", " "},
    {"&amp;", "&"},
    {"&lt;", "<"},
    {"&gt;", ">"},
    {"&quot;", "\""},
    {"&#39;", "'"},
}};

// Continues behind each hit, so inserted text is not searched again in the same call. `from` must
// not be empty, or the loop would never advance.
std::string replace_all(std::string_view text, std::string_view from, std::string_view to) {
  std::string out;
  size_t pos = 0;
  for (;;) {
    const size_t hit = text.find(from, pos);
    if (hit == std::string_view::npos) break;
    out.append(text.substr(pos, hit - pos));
    out.append(to);
    pos = hit + from.size();
  }
  out.append(text.substr(pos));
  return out;
}

// Trailing Unicode white space removed.
std::string_view trim_end(std::string_view line) {
  // The offset is valid because the trimmed view lies inside `line`. For "  a  " it is 2 and the
  // trimmed size 1, so the first three characters stay and the indent is kept.
  const std::string_view trimmed = trim_unicode(line);
  if (trimmed.empty()) return line.substr(0, 0);
  return line.substr(0, static_cast<size_t>(trimmed.data() - line.data()) + trimmed.size());
}

// Compiled once: compile_pattern's results live for the whole process.
const std::array<const re2::RE2*, kTagReplacements.size()>& tag_patterns() {
  static const auto patterns = [] {
    std::array<const re2::RE2*, kTagReplacements.size()> out{};
    for (size_t i = 0; i < out.size(); ++i) out[i] = compile_pattern(kTagReplacements[i].pattern);
    return out;
  }();
  return patterns;
}

}  // namespace

std::string html_to_text(std::string_view html) {
  std::string text(html);
  // The last pattern matches tags of every kind, so it must stay last or the earlier ones would
  // find nothing.
  for (size_t i = 0; i < kTagReplacements.size(); ++i) {
    re2::RE2::GlobalReplace(&text, *tag_patterns()[i], kTagReplacements[i].with);
  }
  // Entities are decoded only after the tags are gone. "&lt;b&gt;" therefore survives as the
  // visible text "<b>" and is not removed as a tag.
  for (const auto& [entity, plain] : kEntities) text = replace_all(text, entity, plain);

  const std::vector<std::string_view> lines = split_lines(text);
  std::string joined;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) joined.push_back('\n');
    joined.append(trim_end(lines[i]));
  }
  return std::string(trim_unicode(joined));
}

}  // namespace wiki
