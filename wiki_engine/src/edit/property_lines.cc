#include <fmt/format.h>

#include <string>
#include <vector>

#include "block_lines.h"
#include "page_lines.h"
#include "read_back.h"
#include "store/blocks_table.h"
#include "wiki_engine/edit/block_edits.h"
#include "wiki_engine/edit/commit.h"
#include "wiki_engine/edit/lines.h"
#include "wiki_engine/edit/page_file_lock.h"
#include "wiki_engine/parser/page_parser.h"
#include "wiki_engine/syntax/inline_refs.h"
#include "wiki_engine/util/file_io.h"
#include "wiki_engine/util/lines.h"
#include "wiki_engine/util/paths.h"
#include "wiki_engine/util/unicode.h"

namespace wiki {
namespace {

struct BlockLocation {
  std::string page_id;
  int64_t src_line = 0;
};

// Any failure, a missing row included, means the block is not known.
WikiResult<BlockLocation> query_block_location(const WikiIndex& index, std::string_view block_id) {
  auto lookup = [&]() -> WikiResult<std::optional<BlockLocation>> {
    WIKI_ASSIGN_OR_RETURN(PooledConnection conn, index.connection());
    WIKI_ASSIGN_OR_RETURN(Statement stmt, conn->prepare(blocks_table::kSelectLocationById));
    WIKI_TRY(stmt.bind(1, block_id));
    WIKI_ASSIGN_OR_RETURN(bool has_row, stmt.step());
    if (!has_row) return std::optional<BlockLocation>();
    WIKI_ASSIGN_OR_RETURN(std::string page_id, stmt.row().text(0));
    WIKI_ASSIGN_OR_RETURN(int64_t src_line, stmt.row().int64(1));
    return std::optional<BlockLocation>(BlockLocation{std::move(page_id), src_line});
  };
  WikiResult<std::optional<BlockLocation>> found = lookup();
  if (!found.ok() || !found->has_value()) {
    return failure(WikiError::block_not_found(std::string(block_id)));
  }
  return std::move(**found);
}

// The line that ends with the block's anchor, looked for from a little
// before the indexed line (the file may have moved on), then from the top.
std::optional<size_t> find_anchor_line(const std::vector<std::string>& lines,
                                       std::string_view block_id, int64_t src_line) {
  const size_t start = src_line >= 4 ? static_cast<size_t>(src_line - 3) : 0;
  for (size_t i = start; i < lines.size(); ++i) {
    if (line_anchors(lines[i], block_id)) return i;
  }
  for (size_t i = 0; i < std::min(start, lines.size()); ++i) {
    if (line_anchors(lines[i], block_id)) return i;
  }
  return std::nullopt;
}

std::string_view trim_start(std::string_view text) {
  return text.substr(leading_whitespace(text).size());
}

// "key::" after the key's own text, white space allowed before the "::".
bool key_then_separator(std::string_view rest, std::string_view key) {
  if (rest.substr(0, key.size()) != key) return false;
  return trim_start(rest.substr(key.size())).substr(0, 2) == "::";
}

// A property line of `key`: optional white space, an optional "-" or "*"
// list marker followed by white space, the key itself, "::".
bool is_property_line(std::string_view line, std::string_view key) {
  const std::string_view rest = trim_start(line);
  if (key_then_separator(rest, key)) return true;
  if (rest.empty() || (rest[0] != '-' && rest[0] != '*')) return false;
  const std::string_view after_marker = rest.substr(1);
  const std::string_view item = trim_start(after_marker);
  return item.size() < after_marker.size() && key_then_separator(item, key);
}

// The line of `key` among those after the anchor line: the scan stops at
// another anchor, a heading and a blank line. Gives the line found, or
// where the scan stopped.
std::pair<size_t, bool> find_property_line(const std::vector<std::string>& lines, size_t anchor,
                                           std::string_view key) {
  size_t i = anchor + 1;
  for (; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    if (line.find("^b-") != std::string::npos) break;
    if (!line.empty() && line[0] == '#') break;
    if (is_property_line(line, key)) return {i, true};
    if (is_blank_line(line)) break;
  }
  return {i, false};
}

// The value `key` has on a property line, if the line gives it one.
std::optional<std::string> value_on_line(std::string_view line, std::string_view key) {
  const std::optional<std::vector<Property>> pairs = parse_property_line(trim_unicode(line));
  if (!pairs) return std::nullopt;
  for (const auto& [k, v] : *pairs) {
    if (k == key) return v;
  }
  return std::nullopt;
}

// Sets `key` among the property lines folded into the block's paragraph,
// as update_block writes them there: a line of the key is replaced where
// it stands with its own indentation, a new key follows the last line,
// and the anchor stays at the end of the last line. False when the key is
// on none of them and is not to be added there (it may stand below).
WikiResult<bool> set_folded_property(PageLines& page_lines, const FoldedProperties& folded,
                                     std::string_view block_id, std::string_view key,
                                     std::string_view value, bool below) {
  std::vector<std::string>& lines = page_lines.lines;
  const size_t last = folded.lines.end - 1;
  auto body = [&](size_t i) {
    const std::string_view b = line_body(lines[i]);
    return i == last ? b.substr(0, b.size() - folded.anchor_suffix.size()) : b;
  };
  for (size_t i = folded.lines.first; i < folded.lines.end; ++i) {
    if (!is_property_line(body(i), key)) continue;
    if (!value.empty()) {
      if (value_on_line(body(i), key) == std::optional<std::string>(value)) return true;
      lines[i] = page_lines.line(fmt::format("{}{}:: {}{}", leading_whitespace(body(i)), key, value,
                                             i == last ? folded.anchor_suffix : ""));
      return true;
    }
    // A paragraph of this one line would be gone with it.
    if (i == folded.own_first && i == last) {
      return failure(WikiError::other(would_not_read_back_text(block_id)));
    }
    if (i == last) {
      lines[i - 1] = page_lines.line(std::string(line_body(lines[i - 1])) + folded.anchor_suffix);
    }
    lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(i));
    return true;
  }
  if (value.empty() || below) return false;
  const std::string lead(leading_whitespace(body(folded.lines.first)));
  lines[last] = page_lines.line(body(last));
  lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(last + 1),
               page_lines.line(fmt::format("{}{}:: {}{}", lead, key, value, folded.anchor_suffix)));
  return true;
}

bool has_line_break(std::string_view text) {
  return text.find_first_of("\r\n") != std::string_view::npos;
}

}  // namespace

WikiResult<void> check_property_text(std::string_view key, std::string_view value) {
  if (has_line_break(key) || key.find("::") != std::string_view::npos) {
    return failure(WikiError::other(fmt::format("invalid property key: {}", key)));
  }
  if (has_line_break(value)) {
    return failure(WikiError::other(fmt::format("invalid property value for key {}", key)));
  }
  return {};
}

WikiResult<void> check_property_list(const PropertyList& properties) {
  for (const auto& [key, value] : properties) WIKI_TRY(check_property_text(key, value));
  return {};
}

WikiResult<void> set_property(const WikiIndex& index, std::string_view block_id,
                              std::string_view key, std::optional<std::string_view> value) {
  const std::string_view trimmed_key = trim_unicode(key);
  if (trimmed_key.empty()) return failure(WikiError::other("property key is required"));
  const std::string_view trimmed_value = value ? trim_unicode(*value) : std::string_view();
  WIKI_TRY(check_property_text(trimmed_key, trimmed_value));

  WIKI_ASSIGN_OR_RETURN(BlockLocation location, query_block_location(index, block_id));
  // Held across processes from the read to the re-index; the file is
  // refused when a link would take it out of the root.
  WIKI_ASSIGN_OR_RETURN(PageFileLock lock, lock_page_file(index.root(), location.page_id));
  WIKI_ASSIGN_OR_RETURN(const std::filesystem::path file,
                        page_file_inside_root(index.root(), location.page_id));
  WIKI_ASSIGN_OR_RETURN(std::string text, read_text_file(file));
  PageLines page_lines = split_page_lines(text);
  std::vector<std::string>& lines = page_lines.lines;
  const std::optional<size_t> anchor = find_anchor_line(lines, block_id, location.src_line);
  if (!anchor) return failure(WikiError::block_not_found(std::string(block_id)));

  const auto [at, found] = find_property_line(lines, *anchor, trimmed_key);
  const FoldedProperties folded = folded_properties(parse_page(text), lines, block_id);
  if (folded.lines.first < folded.lines.end && folded.lines.end - 1 == *anchor) {
    WIKI_ASSIGN_OR_RETURN(bool set, set_folded_property(page_lines, folded, block_id, trimmed_key,
                                                        trimmed_value, found));
    if (set) {
      WIKI_TRY(commit_page_edit(index, file, text, page_lines.join(), false));
      return {};
    }
  }
  const auto at_line = lines.begin() + static_cast<std::ptrdiff_t>(at);
  if (!trimmed_value.empty()) {
    // One list level below the block's own line.
    std::string line = page_lines.line(fmt::format(
        "{}  - {}:: {}", leading_whitespace(lines[*anchor]), trimmed_key, trimmed_value));
    if (found) {
      *at_line = std::move(line);
    } else {
      lines.insert(at_line, std::move(line));
    }
  } else if (found) {
    lines.erase(at_line);
  }
  WIKI_TRY(commit_page_edit(index, file, text, page_lines.join(), false));
  return {};
}

}  // namespace wiki
