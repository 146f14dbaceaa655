#include "wiki_engine/index/resolve.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/index_fixture.h"
#include "synthetic_wiki.h"
#include "wiki_engine/index/rescan.h"

namespace wiki {
namespace {

using testing::IndexFixture;

// The rule, one reference at a time, as plainly as it can be written: the
// set-based statement must give the same flags.
bool count_found(Connection& conn, const char* sql, const std::string& value) {
  auto stmt = conn.prepare(sql);
  if (!stmt.ok() || !stmt->bind(1, value).ok()) return false;
  auto has_row = stmt->step();
  if (!has_row.ok() || !*has_row) return false;
  auto count = stmt->row().int64(0);
  return count.ok() && *count > 0;
}

bool page_rule(Connection& conn, const std::string& target) {
  const std::string page = target.substr(0, target.find('#'));
  if (page.find('/') != std::string::npos) {
    const std::string candidate = page.ends_with(".md") ? page : page + ".md";
    return count_found(conn, "SELECT COUNT(1) FROM pages WHERE id = ?", candidate);
  }
  for (const char* folder : {"pages", "concepts", "sources", "daily", "raw"}) {
    if (count_found(conn, "SELECT COUNT(1) FROM pages WHERE id = ?",
                    std::string(folder) + "/" + page + ".md")) {
      return true;
    }
  }
  return count_found(conn, "SELECT COUNT(1) FROM pages WHERE title = ?", page);
}

void resolve_refs_row_by_row(Connection& conn) {
  ASSERT_TRUE(conn.exec("UPDATE refs SET resolved = 0").ok());
  struct Item {
    int64_t id;
    std::string target, kind;
  };
  std::vector<Item> items;
  auto all = conn.prepare("SELECT id, target, kind FROM refs");
  ASSERT_TRUE(all.ok());
  while (*all->step()) {
    items.push_back({*all->row().int64(0), *all->row().text(1), *all->row().text(2)});
  }
  for (const Item& r : items) {
    const size_t hash = r.target.find('#');
    const std::string frag = hash == std::string::npos ? r.target : r.target.substr(hash + 1);
    const bool block_id = frag.size() >= 2 && frag.starts_with("b-");
    bool resolved = false;
    if (r.kind == "tag" || r.kind == "media") {
      resolved = true;
    } else if ((r.kind == "block_ref" || r.kind == "embed") && block_id) {
      resolved = count_found(conn, "SELECT COUNT(1) FROM blocks WHERE id = ?", frag);
    } else if (r.kind == "page_link" || r.kind == "heading" || r.kind == "embed") {
      resolved = page_rule(conn, r.target);
    }
    if (resolved) {
      auto set = conn.prepare("UPDATE refs SET resolved = 1 WHERE id = ?");
      ASSERT_TRUE(set.ok());
      ASSERT_TRUE(set->bind(1, r.id).ok());
      ASSERT_TRUE(set->run().ok());
    }
  }
}

class ResolveTest : public IndexFixture {
 protected:
  void page(const std::string& id, const std::string& title) {
    exec(
        "INSERT INTO pages (id, title, mtime_ns, size_bytes, content_hash, indexed_at) "
        "VALUES ('" +
        id + "', '" + title + "', 0, 0, '', 0)");
  }
  void block(const std::string& id, const std::string& page_id) {
    exec(
        "INSERT INTO blocks (id, page_id, position, depth, kind, content, src_line, "
        "created_at, updated_at) VALUES ('" +
        id + "', '" + page_id + "', 0, 0, 'paragraph', '', 1, 0, 0)");
  }
  // The flag resolve_refs gives one reference in the current index.
  std::string flag(const std::string& target, const std::string& kind) {
    exec("DELETE FROM refs");
    exec(
        "INSERT INTO refs (src_block, target, kind, raw_text, src_offset, resolved) "
        "VALUES ('b-srcsrcsr', '" +
        target + "', '" + kind + "', '', 0, 1)");
    auto conn = index().connection();
    EXPECT_TRUE(conn.ok());
    auto resolved = resolve_refs(conn->get());
    EXPECT_TRUE(resolved.ok()) << resolved.error().display();
    return value("SELECT resolved FROM refs");
  }
};

TEST_F(ResolveTest, Cases) {
  page("pages/src.md", "Source");
  block("b-srcsrcsr", "pages/src.md");
  page("concepts/Foo.md", "Concept foo");
  page("sources/Titled.md", "Bar");
  page("raw/x.md", "concepts/x");
  page("pages/lower.md", "lower");
  block("b-Xy12ab34", "concepts/Foo.md");

  struct Case {
    const char* target;
    const char* kind;
    const char* resolved;
  } cases[] = {
      {"Foo", "page_link", "1"},              // found in a later folder
      {"Bar", "page_link", "1"},              // by title
      {"Lower", "page_link", "0"},            // titles compare with letter case
      {"foo", "page_link", "0"},              // so do page ids
      {"concepts/Foo.md", "page_link", "1"},  // a path is looked up as given
      {"concepts/Foo", "page_link", "1"},
      {"concepts/x.md", "page_link", "0"},  // a title never stands in for a path
      {"Missing", "page_link", "0"},
      {"Foo#Intro", "heading", "1"},  // the heading itself is not looked up
      {"Missing#Intro", "heading", "0"},
      {"pages/a.md#b-Xy12ab34", "block_ref", "1"},  // block anywhere in the index
      {"b-Xy12ab34", "block_ref", "1"},
      {"pages/a.md#b-Gone0000", "block_ref", "0"},
      {"Foo", "block_ref", "0"},
      {"concepts/Foo.md#b-Xy12ab34", "embed", "1"},
      {"concepts/Foo.md#b-Gone0000", "embed", "0"},  // names a block: no page fallback
      {"Foo", "embed", "1"},                         // a page embed resolves as a page link
      {"Missing", "embed", "0"},
      {"anything", "tag", "1"},
      {"img/none.png", "media", "1"},
      {"Foo", "bogus", "0"},
      {"Foo", "Page_link", "0"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(flag(c.target, c.kind), c.resolved) << c.target << " " << c.kind;
}

// Set-based resolution gives the flags of the rule on a generated wiki with
// dead links, removed pages, titles and unusual targets.
TEST_F(ResolveTest, SetBasedEqualsTheRule) {
  bench::write_synthetic_wiki(root().string(), 300, 7);
  // Some pages vanish, so links and block references to them go dead.
  for (int i = 0; i < 300; i += 7) std::filesystem::remove(path(bench::synthetic_page_id(i)));
  ASSERT_TRUE(sync_index(index()).ok());
  exec("UPDATE pages SET title = 'Ghost' WHERE rowid % 11 = 0");
  exec(
      "INSERT INTO refs (src_block, target, kind, raw_text, src_offset) "
      "SELECT (SELECT id FROM blocks LIMIT 1), column1, column2, '', 0 FROM (VALUES "
      "('Ghost', 'page_link'), ('Ghost#h', 'heading'), ('x/Ghost', 'page_link'), "
      "('daily/Topic 00003.md', 'page_link'), ('daily/Topic 00003', 'embed'), "
      "('Topic 00003.md', 'page_link'), ('#b-', 'block_ref'), ('b', 'embed'), "
      "('', 'page_link'), ('a#b#c', 'heading'), ('Topic 00004#b-zzzzzzzz', 'embed'), "
      "('\u011Chost/\u015D.md', 'page_link'), ('x.md', 'page_link'), ('.md', 'page_link'), "
      "('x', 'other'))");

  auto conn = index().connection();
  ASSERT_TRUE(conn.ok());
  ASSERT_TRUE(resolve_refs(conn->get()).ok());
  const auto sets = rows("SELECT id, resolved FROM refs ORDER BY id");
  resolve_refs_row_by_row(conn->get());
  const auto rule = rows("SELECT id, resolved FROM refs ORDER BY id");
  ASSERT_GT(rule.size(), 3000u);
  EXPECT_EQ(sets, rule);
  // Both outcomes occur, so the comparison means something.
  EXPECT_NE(value("SELECT COUNT(*) FROM refs WHERE resolved = 0"), "0");
  EXPECT_NE(value("SELECT COUNT(*) FROM refs WHERE resolved = 1 AND kind = 'page_link'"), "0");
  EXPECT_NE(value("SELECT COUNT(*) FROM refs WHERE resolved = 1 AND kind = 'block_ref'"), "0");
}

}  // namespace
}  // namespace wiki
