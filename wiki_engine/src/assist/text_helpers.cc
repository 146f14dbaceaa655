/*
 * Shortens outlines to excerpts, strips anchors from markdown and turns free text into tags and
 * slugs, with no state kept between calls. An excerpt is gathered depth first, joined with " / "
 * and then cut to length. Slugs are made in two ways: slugify works on bytes and leaves only
 * ASCII, while normalize_tags goes through push_slug_chars, which decodes UTF-8 and keeps letters
 * of other scripts.
 */
#include "wiki_engine/assist/text_helpers.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cstdint>
#include <unordered_set>

#include "wiki_engine/syntax/anchors.h"
#include "wiki_engine/util/unicode.h"

namespace wiki {
namespace {

constexpr size_t kOutlineTextLimit = 8;
constexpr size_t kMaxTags = 12;
constexpr size_t kMaxSlugChars = 80;
constexpr std::string_view kTruncationMark = "\n\n[truncated]";
constexpr std::string_view kEmptySlug = "imported-source";

// Decodes the character at text[*i] and moves *i past it. An invalid
// sequence reads as one negative value per maximal invalid subpart.
UChar32 next_char(std::string_view text, size_t* i) {
  const auto* s = reinterpret_cast<const uint8_t*>(text.data());
  const auto length = static_cast<int32_t>(text.size());
  auto pos = static_cast<int32_t>(*i);
  UChar32 c;
  U8_NEXT(s, pos, length, c);
  *i = static_cast<size_t>(pos);
  return c;
}

bool is_alphanumeric(UChar32 c) {
  // Negative values are next_char's invalid sequences; rejecting them here makes push_slug_chars
  // write a dash instead of copying broken bytes.
  if (c < 0) return false;
  if (u_hasBinaryProperty(c, UCHAR_ALPHABETIC)) return true;
  const int8_t type = u_charType(c);
  return type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER || type == U_OTHER_NUMBER;
}

std::string_view trim_dashes(std::string_view s) {
  const size_t begin = s.find_first_not_of('-');
  if (begin == std::string_view::npos) return {};
  return s.substr(begin, s.find_last_not_of('-') - begin + 1);
}

}  // namespace

std::string outline_excerpt(const OutlineNode& root, size_t max_chars) {
  std::vector<std::string> texts;
  collect_outline_texts(root, texts);
  std::string joined;
  for (size_t i = 0; i < texts.size(); ++i) {
    if (i) joined += " / ";
    joined += texts[i];
  }
  return truncate_chars(joined, max_chars);
}

// A node's own text goes in before its children's, and blank nodes add nothing. Once the list is
// full, the check after each child skips the remaining siblings at every level on the way back up.
void collect_outline_texts(const OutlineNode& node, std::vector<std::string>& texts) {
  const std::string_view content = trim_unicode(node.block.content);
  if (!content.empty()) texts.emplace_back(content);
  for (const OutlineNode& child : node.children) {
    collect_outline_texts(child, texts);
    if (texts.size() >= kOutlineTextLimit) return;
  }
}

std::string without_anchors(std::string_view markdown) {
  std::string out;
  out.reserve(markdown.size());
  while (!markdown.empty()) {
    const size_t feed = markdown.find('\n');
    std::string_view line = markdown.substr(0, feed);
    // The carriage return is set aside so that the anchor stands at the very end of the line, then
    // put back, which preserves CRLF endings.
    const bool cr = line.ends_with('\r');
    if (cr) line.remove_suffix(1);
    // A line may carry more than one: each read of a block cuts only its last.
    std::string kept(line);
    for (auto split = split_block_anchor(kept); split.second; split = split_block_anchor(kept)) {
      kept = std::move(split.first);
    }
    out += kept;
    if (cr) out += '\r';
    if (feed == std::string_view::npos) break;
    out += '\n';
    markdown.remove_prefix(feed + 1);
  }
  return out;
}

std::string truncate_chars(std::string_view text, size_t max_chars) {
  const std::string_view head = utf8_prefix(text, max_chars);
  // An equal size means nothing was cut. Otherwise the mark is added on top of max_chars, so a cut
  // text runs 13 characters past the limit.
  if (head.size() == text.size()) return std::string(text);
  std::string out(head);
  out += kTruncationMark;
  return out;
}

std::vector<std::string> normalize_tags(const std::vector<std::string>& tags) {
  std::vector<std::string> out;
  std::unordered_set<std::string> seen;
  for (const std::string& tag : tags) {
    std::string_view rest = trim_unicode(tag);
    // The min covers a tag made only of "#": the search returns npos, and the whole tag is removed
    // instead of running past its end.
    rest.remove_prefix(std::min(rest.find_first_not_of('#'), rest.size()));
    std::string slug;
    push_slug_chars(rest, slug);
    std::string trimmed(trim_dashes(slug));
    if (trimmed.empty() || !seen.insert(trimmed).second) continue;
    out.push_back(std::move(trimmed));
    if (out.size() >= kMaxTags) break;
  }
  return out;
}

std::string slugify(std::string_view text) {
  // Every byte of a non-ASCII character is "other", and runs of others write
  // one "-", so a walk over bytes gives the same slug as one over characters.
  std::string slug;
  bool in_other_run = false;
  for (char c : text) {
    if (c >= 'A' && c <= 'Z') {
      slug += static_cast<char>(c - 'A' + 'a');
      in_other_run = false;
    } else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
      slug += c;
      in_other_run = false;
    } else if (!in_other_run) {
      slug += '-';
      in_other_run = true;
    }
  }
  const std::string_view trimmed = trim_dashes(slug);
  if (trimmed.empty()) return std::string(kEmptySlug);
  // The slug is pure ASCII by now, so cutting by bytes can't split a character.
  return std::string(trimmed.substr(0, kMaxSlugChars));
}

// Appends to `out` without clearing it. Each other character writes its own dash, unlike slugify's
// runs, so "C++ é/x" becomes "c---é/x". Only ASCII capitals are lowered; other letters keep their
// case and bytes.
void push_slug_chars(std::string_view text, std::string& out) {
  size_t i = 0;
  while (i < text.size()) {
    const size_t start = i;
    const UChar32 c = next_char(text, &i);
    if (c >= 'A' && c <= 'Z') {
      out += static_cast<char>(c - 'A' + 'a');
    } else if (is_alphanumeric(c) || c == '-' || c == '/' || c == '_') {
      out.append(text.substr(start, i - start));
    } else {
      out += '-';
    }
  }
}

}  // namespace wiki
