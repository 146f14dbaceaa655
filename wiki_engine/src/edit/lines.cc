#include "wiki_engine/edit/lines.h"

#include <algorithm>
#include <unordered_set>

#include "wiki_engine/util/hash.h"
#include "wiki_engine/util/unicode.h"

namespace wiki {

std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const size_t lf = text.find('\n');
    std::string_view line = text.substr(0, lf);
    if (lf == std::string_view::npos) {
      text = {};
    } else {
      text.remove_prefix(lf + 1);
      if (line.ends_with('\r')) line.remove_suffix(1);
    }
    lines.push_back(line);
  }
  return lines;
}

std::vector<std::string> collect_owned_lines(std::string_view text) {
  const std::vector<std::string_view> views = split_lines(text);
  return std::vector<std::string>(views.begin(), views.end());
}

std::string join_lines(const std::vector<std::string>& lines, bool final_line_feed) {
  std::string out;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) out += '\n';
    out += lines[i];
  }
  if (final_line_feed) out += '\n';
  return out;
}

std::string line_diff(std::string_view old_text, std::string_view new_text) {
  if (old_text == new_text) return {};
  // Sets keep the diff linear in the lines; every edit of a page runs it.
  const std::vector<std::string_view> old_lines = split_lines(old_text);
  const std::vector<std::string_view> new_lines = split_lines(new_text);
  const std::unordered_set<std::string_view> old_set(old_lines.begin(), old_lines.end());
  const std::unordered_set<std::string_view> new_set(new_lines.begin(), new_lines.end());
  std::string diff = "--- before\n+++ after\n";
  auto list_missing = [&diff](const std::vector<std::string_view>& lines,
                              const std::unordered_set<std::string_view>& others, char sign) {
    for (std::string_view line : lines) {
      if (others.contains(line)) continue;
      diff += sign;
      diff += line;
      diff += '\n';
    }
  };
  list_missing(old_lines, new_set, '-');
  list_missing(new_lines, old_set, '+');
  return diff;
}

WikiResult<void> check_expected_hash(std::string_view page_id, std::string_view current_text,
                                     std::optional<std::string_view> expected) {
  if (!expected) return {};
  const std::string_view wanted = trim_unicode(*expected);
  if (wanted.empty()) return {};
  const std::string current = content_hash(current_text);
  if (wanted == current) return {};
  return failure(WikiError::other(content_hash_mismatch_text(page_id, wanted, current)));
}

std::string content_hash_mismatch_text(std::string_view page_id, std::string_view expected,
                                       std::string_view current) {
  return "content hash mismatch for " + std::string(page_id) + ": expected " +
         std::string(expected) + ", current " + std::string(current);
}

size_t leading_whitespace_count(std::string_view line) {
  // The trimmed view starts after the leading white space; that prefix is
  // valid UTF-8, so its characters are its non-continuation bytes.
  const std::string_view rest = trim_unicode(line);
  const size_t prefix_bytes =
      rest.empty() ? line.size() : static_cast<size_t>(rest.data() - line.data());
  return static_cast<size_t>(std::count_if(line.begin(), line.begin() + prefix_bytes, [](char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  }));
}

}  // namespace wiki
