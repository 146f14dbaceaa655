// One entry of a folder listing: its own name, its path below the wiki root
// with "/" separators, and whether it is itself a folder (a link to one is
// not).
#pragma once

#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "wiki_engine/json/record.h"

namespace wiki {

struct DirEntry {
  std::string name;
  std::string path;
  bool is_dir = false;
};

template <>
struct RecordTraits<DirEntry> {
  static constexpr std::string_view name = "DirEntry";
  static inline const auto fields =
      std::make_tuple(field("name", &DirEntry::name), field("path", &DirEntry::path),
                      field("is_dir", &DirEntry::is_dir));
};

// Folders first, then names by their bytes with ASCII letters lower-cased;
// a stable sort keeps names that differ only in ASCII case in listing order.
bool listing_order_less(const DirEntry& a, const DirEntry& b);

}  // namespace wiki
