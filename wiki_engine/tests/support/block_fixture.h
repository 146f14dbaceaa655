// BlockFixture: an IndexFixture whose pages are written and indexed in one
// step, read back as text, and compared with fresh ids given stable names.
#pragma once

#include <re2/re2.h>

#include <map>
#include <string>

#include "indexer/ingest.h"
#include "support/index_fixture.h"
#include "wiki_engine/indexer/page_upsert.h"
#include "wiki_engine/util/file_io.h"

namespace wiki::testing {

class BlockFixture : public IndexFixture {
 protected:
  // Writes a page file and indexes it.
  void page(const std::string& rel, const std::string& text) {
    write(rel, text);
    auto indexed = upsert_page(index(), path(rel));
    ASSERT_TRUE(indexed.ok()) << indexed.error().display();
  }

  std::string text(const std::string& rel) const {
    auto bytes = read_file_bytes(path(rel));
    return bytes.ok() ? *bytes : "<unreadable>";
  }

  // `text` with each id not named in `keep` replaced, in order of first
  // appearance, by "b-NEW1", "b-NEW2", ...
  static std::string with_new_ids_named(const std::string& text) {
    std::map<std::string, std::string> names;
    std::string out;
    re2::StringPiece input(text);
    std::string head, id;
    static const re2::RE2 pattern("(?s)(.*?)(b-[A-Za-z0-9]{8})");
    while (re2::RE2::Consume(&input, pattern, &head, &id)) {
      out += head;
      if (is_fixture_id(id)) {
        out += id;
      } else {
        out += names.emplace(id, "b-NEW" + std::to_string(names.size() + 1)).first->second;
      }
    }
    return out + std::string(input);
  }

  // Fixture pages spell their ids with one letter repeated: b-aaaaaaaa.
  static bool is_fixture_id(const std::string& id) {
    return id.find_first_not_of(id[2], 2) == std::string::npos;
  }
};

}  // namespace wiki::testing
