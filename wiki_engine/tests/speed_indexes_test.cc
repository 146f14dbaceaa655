// The indexes only speed depends on: the tail expression they are built on
// gives the text after a target's last "#", and an open brings every one of
// them to its current form, whatever form an older version left.
#include "store/speed_indexes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "store/refs_table.h"
#include "support/index_fixture.h"
#include "wiki_engine/indexer/open_index.h"

namespace wiki {
namespace {

using testing::TestWiki;

TEST(SpeedIndexes, TheTargetTailIsTheTextAfterTheLastHash) {
  TestWiki wiki;
  const std::vector<std::string> targets = {
      "Page",     "Page#b-1", "pages/a.md#b-2", "a#b#c",    "#",       "##",   "a#",   "#lead",  "",
      "Ünï#çødé", "x#é#",     "x#é#ü",          "#a#b#c#d", "a b#c d", "über", "a#b#", "ü#ü#ü#ü"};
  for (const std::string& target : targets) {
    const size_t last = target.rfind('#');
    const std::string tail = last == std::string::npos ? target : target.substr(last + 1);
    auto rows = wiki.table(std::string("SELECT ") + refs_table::kTargetTail + " FROM (SELECT '" +
                           target + "' AS target)");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][0], tail) << target;
  }
}

TEST(SpeedIndexes, AnOpenReplacesOlderFormsAndCreatesMissingOnes) {
  TestWiki wiki;
  const std::string current =
      "SELECT name, sql FROM sqlite_schema WHERE name IN "
      "('idx_refs_target_tail', 'idx_blocks_updated', "
      "'idx_refs_unresolved') ORDER BY name";
  const std::vector<std::string> made = wiki.rows(current);
  ASSERT_EQ(made.size(), 3u);
  // The forms an earlier version stored, and one index gone.
  wiki.exec(
      "DROP INDEX idx_refs_target_tail; DROP INDEX idx_refs_unresolved; "
      "DROP INDEX idx_blocks_updated;"
      "CREATE INDEX idx_refs_target_tail ON refs(substr(target, "
      "length(rtrim(target, replace(target, '#', ''))) + 1) COLLATE NOCASE);"
      "CREATE INDEX idx_refs_unresolved ON refs(resolved);");
  wiki.exec(
      "INSERT INTO pages (id, title, mtime_ns, size_bytes, content_hash, indexed_at) "
      "VALUES ('a.md', 'A', 0, 0, 'h', 0);"
      "INSERT INTO blocks (id, page_id, position, depth, kind, content, src_line, created_at, "
      "updated_at) VALUES ('b-1', 'a.md', 0, 0, 'paragraph', 'x', 1, 0, 0);"
      "INSERT INTO refs (src_block, target, kind, raw_text, src_offset, resolved) VALUES "
      "('b-1', 'Gone', 'page_link', '[[Gone]]', 0, 0), ('b-1', 'A', 'page_link', '[[A]]', 0, 1)");

  auto again = open_wiki_index_at(wiki.root());
  ASSERT_TRUE(again.ok()) << again.error().display();
  EXPECT_EQ(wiki.rows(current), made);
  // The rows an index holds are the table's, whatever its form was.
  EXPECT_EQ(wiki.rows("PRAGMA integrity_check"), std::vector<std::string>{"ok"});
  EXPECT_EQ(wiki.rows("SELECT target FROM refs INDEXED BY idx_refs_unresolved "
                      "WHERE resolved = 0"),
            std::vector<std::string>{"Gone"});
}

}  // namespace
}  // namespace wiki
