/*
 * Lists the anchor ids that stand on more than one line of the wiki's Markdown files. It takes
 * only the root folder from the index and reads the ids from the files themselves.
 */
#include "index/duplicate_anchors.h"

#include <algorithm>
#include <map>
#include <string>

#include "index/wiki_walk.h"
#include "wiki_engine/syntax/anchors.h"
#include "wiki_engine/util/file_io.h"
#include "wiki_engine/util/lines.h"

namespace wiki {
namespace {

// The last dot decides and case matters: "a.b.md" passes, while "a.MD" and a file named just ".md"
// do not.
bool has_lower_md_extension(const std::filesystem::path& path) {
  const std::string name = path.filename().string();
  const size_t dot = name.rfind('.');
  return dot != std::string::npos && dot != 0 && name.compare(dot, std::string::npos, ".md") == 0;
}

}  // namespace

WikiResult<std::vector<DuplicateAnchor>> find_duplicate_anchors(const WikiIndex& index) {
  const WikiWalk walk = walk_wiki(index.root());
  // An unlisted folder could hide the second place of an id, so the search fails instead of
  // returning a partial list.
  if (!walk.unreadable_folders.empty()) {
    return failure(WikiError::io("cannot list folder " + walk.unreadable_folders.front()));
  }
  // Ordered by id bytes, which is the order of the result.
  std::map<std::string, std::vector<AnchorLocation>> locations;
  for (const WalkedFile& file : walk.files) {
    if (!has_lower_md_extension(file.path)) continue;
    WIKI_ASSIGN_OR_RETURN(std::string text, read_text_file(file.path));
    uint32_t line_number = 0;
    for (std::string_view line : split_lines(text)) {
      ++line_number;
      if (std::optional<std::string> id = extract_anchor_id(line)) {
        locations[*id].push_back(AnchorLocation{file.page_id, line_number});
      }
    }
  }
  std::vector<DuplicateAnchor> duplicates;
  for (auto& [id, found] : locations) {
    // Two places in the same file count as a duplicate too.
    if (found.size() >= 2) duplicates.push_back(DuplicateAnchor{id, std::move(found)});
  }
  return duplicates;
}

}  // namespace wiki
