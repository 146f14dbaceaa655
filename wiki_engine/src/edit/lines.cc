/*
 * Compares two versions of a page, by their lines or by content hash. line_diff produces the text
 * that commit_page_edit reports, and check_expected_hash refuses a text that is not the one
 * expected.
 */
#include "wiki_engine/edit/lines.h"

#include <unordered_set>
#include <vector>

#include "wiki_engine/util/hash.h"
#include "wiki_engine/util/lines.h"
#include "wiki_engine/util/unicode.h"

namespace wiki {

// Order and repeats are ignored: a line is listed only if the other text lacks it altogether.
// Going from lines a, b to a, c lists -b and then +c, while swapping two lines leaves just the two
// header lines.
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

// An absent or blank hash passes unchecked. Otherwise the trimmed hash must equal that of the
// current text exactly, and a difference is an error.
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

}  // namespace wiki
