#include "wiki_engine/health/duplicate_anchors.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>

#include "indexer/wiki_walk.h"
#include "store/log_targets.h"
#include "wiki_engine/syntax/anchors.h"
#include "wiki_engine/util/file_io.h"
#include "wiki_engine/util/lines.h"
#include "wiki_engine/util/unicode.h"

namespace wiki {
namespace {

bool has_lower_md_extension(const std::filesystem::path& path) {
  const std::string name = path.filename().string();
  const size_t dot = name.rfind('.');
  return dot != std::string::npos && dot != 0 && name.compare(dot, std::string::npos, ".md") == 0;
}

// One file the scan cannot read as text must not hide the anchors of all
// the others; it is named instead.
void warn_skipped(const WalkedFile& file) {
  engine_logger(kIngestLogTarget)
      ->warn("duplicate anchor scan skipped {}: stream did not contain valid UTF-8", file.page_id);
}

}  // namespace

WikiResult<std::vector<DuplicateAnchor>> find_duplicate_anchors(const WikiIndex& index) {
  const WikiWalk walk = walk_wiki(index.root());
  if (!walk.unreadable_folders.empty()) {
    return failure(WikiError::io("cannot list folder " + walk.unreadable_folders.front()));
  }
  // Every anchor of the wiki, one flat record each (an id fits a short
  // string's own storage), rather than a map node and a list per id: a
  // wiki of 100,000 anchors would otherwise allocate twice per anchor.
  struct Occurrence {
    std::string id;
    uint32_t file;
    uint32_t line;
  };
  std::vector<Occurrence> anchors;
  for (uint32_t f = 0; f < walk.files.size(); ++f) {
    const WalkedFile& file = walk.files[f];
    if (!has_lower_md_extension(file.path)) continue;
    WIKI_ASSIGN_OR_RETURN(std::string text, read_file_bytes(file.path));
    if (!is_utf8(text)) {
      warn_skipped(file);
      continue;
    }
    uint32_t line_number = 0;
    for (std::string_view line : split_lines(text)) {
      ++line_number;
      // An anchor starts with a caret; most lines hold none.
      if (line.find('^') == std::string_view::npos) continue;
      if (std::optional<std::string> id = extract_anchor_id(line)) {
        anchors.push_back(Occurrence{std::move(*id), f, line_number});
      }
    }
  }
  // By id bytes, the order of the result; equal ids keep walk order.
  std::stable_sort(anchors.begin(), anchors.end(),
                   [](const Occurrence& a, const Occurrence& b) { return a.id < b.id; });
  std::vector<DuplicateAnchor> duplicates;
  for (size_t i = 0; i < anchors.size();) {
    size_t end = i + 1;
    while (end < anchors.size() && anchors[end].id == anchors[i].id) ++end;
    if (end - i >= 2) {
      DuplicateAnchor duplicate{anchors[i].id, {}};
      for (size_t k = i; k < end; ++k) {
        duplicate.locations.push_back(
            AnchorLocation{walk.files[anchors[k].file].page_id, anchors[k].line});
      }
      duplicates.push_back(std::move(duplicate));
    }
    i = end;
  }
  return duplicates;
}

}  // namespace wiki
