/*
 * Finds wiki syntax in plain text: references, link targets, property lines, image lines and math
 * blocks. scan_inline_refs makes one pass per kind, in the order embeds, page links, block
 * references, tags; the first three claim their bytes, and a later candidate that overlaps a
 * claimed range is dropped. The order of the passes therefore decides which kind wins. Each
 * pattern is compiled on first use and kept for the life of the process.
 */
#include "wiki_engine/syntax/inline_refs.h"

#include <algorithm>
#include <iterator>

#include "syntax/claimed_ranges.h"
#include "syntax/pattern.h"
#include "wiki_engine/syntax/anchors.h"
#include "wiki_engine/util/lines.h"
#include "wiki_engine/util/unicode.h"

namespace wiki {
namespace {

// A link's inner text holds no bracket and no line break: an unclosed "[["
// never reaches into a later link.
const re2::RE2& embed_regex() {
  static const re2::RE2* const re = compile_pattern(R"(!\[\[([^\[\]\r\n]+)\]\])");
  return *re;
}

// RE2 has no lookbehind, so the character before "[[" is matched as part of the link in order to
// refuse a "!" there.
const re2::RE2& page_link_regex() {
  static const re2::RE2* const re = compile_pattern(R"((?:^|[^!])\[\[([^\[\]\r\n]+)\]\])");
  return *re;
}

const re2::RE2& block_ref_regex() {
  static const re2::RE2* const re =
      compile_pattern(R"(\(\(()" + std::string(kBlockIdPattern) + R"()\)\))");
  return *re;
}

// The name must begin with a letter and the "#" must follow white space or open the text: "#1" and
// "a#b" are no tags.
const re2::RE2& tag_regex() {
  static const re2::RE2* const re = compile_pattern(R"((?:^|\s)#([A-Za-z][A-Za-z0-9_/-]*))");
  return *re;
}

const re2::RE2& property_regex() {
  static const re2::RE2* const re = compile_pattern(R"((?:^|\s)([A-Za-z_][A-Za-z0-9_-]*)\s*::)");
  return *re;
}

const re2::RE2& markdown_image_regex() {
  static const re2::RE2* const re = compile_pattern(R"(^\s*!\[([^\]]*)\]\(([^)]+)\)\s*$)");
  return *re;
}

const re2::RE2& wiki_image_regex() {
  static const re2::RE2* const re =
      compile_pattern(R"(^\s*!\[\[([^\[\]\r\n]+\.(?:png|jpe?g|gif|webp|svg|bmp|tiff?))\]\]\s*$)");
  return *re;
}

// The anchor and the heading exclude each other in parse_link_target: "Page#^x" is a BlockRef,
// "Page#Intro" a Heading and "Page" a PageLink.
RefKind page_link_kind(std::string_view inner) {
  const LinkTarget target = parse_link_target(inner);
  if (target.anchor) return RefKind::BlockRef;
  if (target.heading) return RefKind::Heading;
  return RefKind::PageLink;
}

// The file name of `path` up to its last ".", or empty without one.
std::string caption_from_path(std::string_view path) {
  // Both kinds of slash end a folder name, so "a\b.tar.gz" gives "b.tar".
  const size_t slash = path.find_last_of("/\\");
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const size_t dot = name.rfind('.');
  return std::string(dot == std::string_view::npos ? std::string_view() : name.substr(0, dot));
}

const re2::RE2& space_regex() {
  static const re2::RE2* const re = compile_pattern(R"(\s)");
  return *re;
}

// Offset of the first Unicode white-space character at or after `from`, or
// the end of `text`.
size_t find_space(std::string_view text, size_t from) {
  re2::StringPiece found;
  if (!space_regex().Match(re2::StringPiece(text.data(), text.size()), from, text.size(),
                           re2::RE2::UNANCHORED, &found, 1)) {
    return text.size();
  }
  return offset_in(text, found);
}

}  // namespace

// Repeated suffixes all go, so "note.md.md" becomes "note". The comparison is exact, and "note.MD"
// stays as it is.
std::string strip_md_suffixes(std::string_view name) {
  while (name.size() >= 3 && name.substr(name.size() - 3) == ".md") name.remove_suffix(3);
  return std::string(name);
}

std::vector<ScannedRef> scan_inline_refs(std::string_view text) {
  std::vector<ScannedRef> refs;
  ClaimedRanges claimed;
  auto add = [&](RefKind kind, std::string raw, size_t offset) {
    refs.push_back(ScannedRef{kind, std::move(raw), offset});
  };

  for_each_match(embed_regex(), text, [&](const re2::StringPiece* g) {
    const size_t start = offset_in(text, g[0]);
    const size_t end = start + g[0].size();
    if (claimed.overlaps(start, end)) return;
    claimed.claim(start, end);
    add(RefKind::Embed, std::string(g[0]), start);
  });

  for_each_match(page_link_regex(), text, [&](const re2::StringPiece* g) {
    // The match may include the character before "[["; the link proper is
    // the "[[" right before the inner text through the "]]" right after it.
    const size_t start = offset_in(text, g[1]) - 2;
    // In "a [[B]]" the inner text is at 4, so the link runs from 2 to 4 + 1 + 2 = 7, without the
    // space that the match began with.
    const size_t end = offset_in(text, g[1]) + g[1].size() + 2;
    if (claimed.overlaps(start, end)) return;
    claimed.claim(start, end);
    const std::string_view inner(g[1].data(), g[1].size());
    add(page_link_kind(inner), std::string(text.substr(start, end - start)), start);
  });

  for_each_match(block_ref_regex(), text, [&](const re2::StringPiece* g) {
    const size_t start = offset_in(text, g[0]);
    const size_t end = start + g[0].size();
    if (claimed.overlaps(start, end)) return;
    claimed.claim(start, end);
    add(RefKind::BlockRef, std::string(g[0]), start);
  });

  for_each_match(tag_regex(), text, [&](const re2::StringPiece* g) {
    // Only the name is tested, and it is not claimed.
    const size_t start = offset_in(text, g[1]);
    // This keeps "[[Page #tag]]" from giving a tag as well: the name at 8 lies inside the link's
    // range from 0 to 13.
    if (claimed.overlaps(start, start + g[1].size())) return;
    add(RefKind::Tag, "#" + std::string(g[1]), start - 1);
  });

  // The passes gather references kind by kind; callers get them in text order.
  std::stable_sort(refs.begin(), refs.end(),
                   [](const ScannedRef& a, const ScannedRef& b) { return a.offset < b.offset; });
  return refs;
}

LinkTarget parse_link_target(std::string_view link_text) {
  LinkTarget target;
  const std::string_view trimmed = trim_unicode(link_text);
  if (trimmed.empty()) return target;

  std::string_view fragment;
  // Only the first "#" divides, so "A#B#C" is page "A" with the heading "B#C".
  const size_t hash = trimmed.find('#');
  if (hash == std::string_view::npos) {
    target.page = strip_md_suffixes(trimmed);
  } else {
    const std::string_view page = trim_unicode(trimmed.substr(0, hash));
    fragment = trim_unicode(trimmed.substr(hash + 1));
    if (!page.empty()) target.page = strip_md_suffixes(page);
  }

  if (fragment.empty()) return target;
  if (fragment.front() != '^') {
    target.heading = std::string(fragment);
    return target;
  }
  // A run of carets counts as one, and a fragment of carets alone sets neither anchor nor heading,
  // which leaves a plain page link.
  const size_t after_carets = fragment.find_first_not_of('^');
  const std::string_view anchor = after_carets == std::string_view::npos
                                      ? std::string_view()
                                      : trim_unicode(fragment.substr(after_carets));
  if (!anchor.empty()) target.anchor = std::string(anchor);
  return target;
}

// Takes a line as properties only if all of it fits, else gives nothing. In "a:: 1 b:: 2" the
// first match ends at 3 and the second key starts at 6, so the value of "a" is the text between
// them, trimmed to "1"; the last value runs to the end of the line.
std::optional<std::vector<Property>> parse_property_line(std::string_view line) {
  const std::string_view text = trim_unicode(line);
  if (text.empty()) return std::nullopt;

  struct KeyMatch {
    std::string_view key;
    size_t key_start;
    size_t match_end;
  };
  std::vector<KeyMatch> matches;
  for_each_match(property_regex(), text, [&](const re2::StringPiece* g) {
    matches.push_back({std::string_view(g[1].data(), g[1].size()), offset_in(text, g[1]),
                       offset_in(text, g[0]) + g[0].size()});
  });
  if (matches.empty()) return std::nullopt;
  // Words before the first key make the line prose: "see a:: 1" gives no property.
  if (!trim_unicode(text.substr(0, matches.front().key_start)).empty()) return std::nullopt;

  std::vector<Property> properties;
  for (size_t i = 0; i < matches.size(); ++i) {
    const size_t value_end = i + 1 < matches.size() ? matches[i + 1].key_start : text.size();
    const std::string_view value =
        trim_unicode(text.substr(matches[i].match_end, value_end - matches[i].match_end));
    // One key without a value refuses the whole line, including the properties already read from
    // it.
    if (value.empty()) return std::nullopt;
    properties.emplace_back(std::string(matches[i].key), std::string(value));
  }
  return properties;
}

// A key that occurs twice is kept twice, in line order; lines that are not wholly properties add
// nothing.
std::vector<Property> parse_block_properties(std::string_view text) {
  std::vector<Property> properties;
  for (const std::string_view line : split_lines(text)) {
    if (auto found = parse_property_line(line)) {
      std::move(found->begin(), found->end(), std::back_inserter(properties));
    }
  }
  return properties;
}

std::optional<std::pair<std::string, std::string>> parse_media_line(std::string_view text) {
  const re2::StringPiece whole(text.data(), text.size());
  re2::StringPiece g[3];
  // Unanchored matching is enough because both image patterns carry their own "^" and "$". The
  // result is caption, then path: "![[a/b.png]]" gives "b" and "a/b.png".
  if (markdown_image_regex().Match(whole, 0, text.size(), re2::RE2::UNANCHORED, g, 3) &&
      !g[2].empty()) {
    return std::pair(std::string(g[1]), std::string(g[2]));
  }
  if (wiki_image_regex().Match(whole, 0, text.size(), re2::RE2::UNANCHORED, g, 2)) {
    const std::string_view path(g[1].data(), g[1].size());
    return std::pair(caption_from_path(path), std::string(path));
  }
  return std::nullopt;
}

std::optional<std::string> extract_math_body(std::string_view text) {
  // The closing anchor goes first, as the "$$" before it must end the text for the test below. The
  // string needs a name of its own because the views that follow point into it.
  const std::string unanchored = split_block_anchor(trim_unicode(text)).first;
  const std::string_view formula = trim_unicode(unanchored);
  // The length test keeps the two pairs of marks apart: "$$$" both starts and ends with "$$" but
  // has only three characters.
  if (formula.size() < 4 || !formula.starts_with("$$") || !formula.ends_with("$$")) {
    return std::nullopt;
  }

  std::string_view inner = formula;
  while (inner.starts_with("$$")) inner.remove_prefix(2);
  while (inner.ends_with("$$")) inner.remove_suffix(2);
  inner = trim_unicode(inner);

  // An anchor right after the opening marks is dropped, not taken as the
  // block's id.
  if (inner.size() > 1 && inner.front() == '^') {
    const size_t word_end = find_space(inner, 1);
    const std::string word(inner.substr(1, word_end - 1));
    // The added space stands for the separator the anchor pattern expects. A word that does not
    // fit the pattern stays in the formula.
    if (RE2::PartialMatch(" ^" + word, anchor_regex())) {
      inner = trim_unicode(inner.substr(word_end));
    }
  }

  std::string body;
  bool first = true;
  for (const std::string_view line : split_lines(inner)) {
    const std::string_view trimmed = trim_unicode(line);
    // A line ending in an anchor is left out whole, with any text before the anchor.
    if (ends_with_anchor(trimmed)) continue;
    if (!first) body += '\n';
    body.append(trimmed);
    first = false;
  }
  // Bare marks such as "$$$$" end here with no body.
  if (body.empty()) return std::nullopt;
  return body;
}

}  // namespace wiki
