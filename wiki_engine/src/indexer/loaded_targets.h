// What a bulk load has written that a reference can name: page ids, page
// titles and block ids, held in memory. Once every page is in, a
// reference's flag is decided here by the rule of resolve.h instead of a
// pass over the refs table.
#pragma once

#include <string>
#include <string_view>
#include <unordered_set>

#include "indexer/page_rows.h"
#include "wiki_engine/records/page.h"

namespace wiki {

class LoadedTargets {
 public:
  // Only pages whose rows were written: a page that failed to load names
  // nothing.
  void add_page(const PageRows& rows);

  // The flag resolve_refs would give `ref` in an index holding exactly the
  // added pages.
  bool resolves(const Ref& ref) const;

  bool holds_block(std::string_view id) const { return block_ids_.contains(id); }

 private:
  // Lookups by string_view, without a copy of the key.
  struct Hash {
    using is_transparent = void;
    size_t operator()(std::string_view text) const { return std::hash<std::string_view>()(text); }
  };
  using TextSet = std::unordered_set<std::string, Hash, std::equal_to<>>;

  bool names_page(std::string_view page) const;

  TextSet page_ids_;
  // What a name without "/" can match: the page titles, and the file
  // names (without ".md") of the pages right inside one of the folders a
  // name is looked for in. One lookup instead of one per folder.
  TextSet bare_names_;
  TextSet block_ids_;
};

}  // namespace wiki
