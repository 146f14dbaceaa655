/*
 * Turns one index row into a page id and its stored page, keeping the file stamp only when all
 * five of its columns read.
 */
#include "indexer/stored_page.h"

namespace wiki {

WikiResult<std::pair<std::string, StoredPage>> stored_page_from_row(const Row& row) {
  std::pair<std::string, StoredPage> page;
  WIKI_ASSIGN_OR_RETURN(page.first, row.text(0));
  WIKI_ASSIGN_OR_RETURN(page.second.content_hash, row.text(1));
  FileStamp& stamp = page.second.stamp.emplace();
  int64_t* const fields[] = {&stamp.size, &stamp.mtime_ns, &stamp.ctime_ns, &stamp.inode,
                             &stamp.checked_ns};
  for (int i = 0; i < 5; ++i) {
    auto value = row.optional_int64(2 + i);
    if (!value.ok() || !value->has_value()) {
      // Dropping the whole stamp keeps fields already filled from passing as a complete one.
      page.second.stamp.reset();
      break;
    }
    *fields[i] = **value;
  }
  return page;
}

}  // namespace wiki
