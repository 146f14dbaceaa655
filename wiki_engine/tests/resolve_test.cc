#include "wiki_engine/indexer/resolve.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "indexer/ingest.h"
#include "support/index_fixture.h"
#include "synthetic_wiki.h"
#include "wiki_engine/handle/sync_index.h"
#include "wiki_engine/indexer/rescan.h"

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

// A rebuild decides the flags in memory as it writes the references; they
// must be the rule's on a wiki with dead links, shared titles, a title that
// shadows no file and targets of unusual shapes.
TEST_F(ResolveTest, BulkLoadEqualsTheRule) {
  bench::write_synthetic_wiki(root().string(), 300, 7);
  for (int i = 0; i < 300; i += 7) std::filesystem::remove(path(bench::synthetic_page_id(i)));
  write("pages/ghost one.md", "---\ntitle: Ghost\n---\n\nfirst ^b-ghost001\n");
  write("raw/ghost two.md", "---\ntitle: Ghost\n---\n\nsecond\n");
  write("pages/odd.md",
        "[[Ghost]] [[ghost]] [[Ghost#h]] [[x/Ghost]] [[ghost one]] [[raw/ghost two.md]] "
        "[[daily/Topic 00003.md]] ![[daily/Topic 00003]] [[Topic 00003.md]] [[Topic 00007]] "
        "[[a#b#c]] ![[Topic 00004#^b-zzzzzzzz]] ![[Ghost]] ((b-ghost001)) [[pages/odd#^b-\n"
        "\n[[\u011Chost/\u015D.md]] [[x.md]] [[.md]] [[ Topic 00005 ]] ![[img/none.png]] #tag\n");
  ASSERT_TRUE(rebuild_index(index()).ok());
  const auto loaded = rows("SELECT id, resolved FROM refs ORDER BY id");
  ASSERT_GT(loaded.size(), 3000u);
  EXPECT_NE(value("SELECT COUNT(*) FROM refs WHERE resolved = 0"), "0");
  EXPECT_NE(value("SELECT COUNT(*) FROM refs WHERE resolved = 1 AND target = 'Ghost'"), "0");
  {
    auto conn = index().connection();
    ASSERT_TRUE(conn.ok());
    resolve_refs_row_by_row(conn->get());
  }
  EXPECT_EQ(loaded, rows("SELECT id, resolved FROM refs ORDER BY id"));
}

// Pages indexed one at a time, each change resolved for its page alone.
class PageResolveTest : public IndexFixture {
 protected:
  void upsert(const std::string& rel) {
    auto r = upsert_page(index(), path(rel));
    ASSERT_TRUE(r.ok()) << rel << ": " << r.error().display();
  }

  // Rewrites (or, with no text, removes) the file and indexes the change.
  void change(const std::string& rel, const char* text) {
    if (text) {
      write(rel, text);
    } else {
      std::filesystem::remove(path(rel));
    }
    upsert(rel);
  }

  // The flag of the reference written as `raw`, "" when there is none.
  std::string flag(const std::string& raw) {
    return value("SELECT IFNULL(group_concat(resolved), '') FROM refs WHERE raw_text = '" + raw +
                 "'");
  }
};

TEST_F(PageResolveTest, TrickyChanges) {
  // The page that holds the references looked at; written first, so that
  // every flag below was set by the resolution of another page's change.
  constexpr char kLinker[] =
      "[[Shared]] [[Other]] [[Foo]] [[concepts/Foo]] [[concepts/Foo.md]] [[Foo title]]\n\n"
      "[[Foo#Intro]] ![[Foo]] ((b-fooblock)) [[Bar#^b-fooblock]] ![[concepts/Foo#^b-gone0000]]\n\n"
      "[[Gamma]] [[notes/Gamma]] [[G]] [[Root]] [[Root.md]] ((b-moveable))\n";
  constexpr char kFoo[] = "---\ntitle: Foo title\n---\n\n## Intro\n\nBody ^b-fooblock\n";
  struct File {
    const char* rel;
    const char* text;
  };
  struct Expect {
    const char* raw;
    const char* before;
    const char* after;
  };
  struct Case {
    const char* name;
    std::vector<File> setup;
    File change;  // text nullptr: the file is removed
    std::vector<Expect> expect;
  } cases[] = {
      {"one of two pages with a shared title renamed",
       {{"pages/a.md", "---\ntitle: Shared\n---\n"}, {"pages/b.md", "---\ntitle: Shared\n---\n"}},
       {"pages/a.md", "---\ntitle: Other\n---\n"},
       {{"[[Shared]]", "1", "1"}, {"[[Other]]", "0", "1"}}},
      {"the other page with the shared title deleted",
       {{"pages/a.md", "---\ntitle: Shared\n---\n"}, {"pages/b.md", "---\ntitle: Shared\n---\n"}},
       {"pages/b.md", nullptr},
       {{"[[Shared]]", "1", "1"}}},
      {"the only page with the title renamed",
       {{"pages/a.md", "---\ntitle: Shared\n---\n"}},
       {"pages/a.md", "---\ntitle: Other\n---\n"},
       {{"[[Shared]]", "1", "0"}, {"[[Other]]", "0", "1"}}},
      {"a page named as another page's title deleted",
       {{"pages/y.md", "---\ntitle: Foo\n---\n"}, {"concepts/Foo.md", kFoo}},
       {"concepts/Foo.md", nullptr},
       {{"[[Foo]]", "1", "1"},
        {"[[concepts/Foo]]", "1", "0"},
        {"[[Foo title]]", "1", "0"},
        {"[[Foo#Intro]]", "1", "1"}}},
      {"the titled page renamed leaves the name",
       {{"pages/y.md", "---\ntitle: Foo\n---\n"}, {"concepts/Foo.md", kFoo}},
       {"pages/y.md", "---\ntitle: Shared\n---\n"},
       {{"[[Foo]]", "1", "1"}, {"[[Shared]]", "0", "1"}}},
      {"a deleted page and its block",
       {{"concepts/Foo.md", kFoo}},
       {"concepts/Foo.md", nullptr},
       {{"[[Foo]]", "1", "0"},
        {"[[concepts/Foo]]", "1", "0"},
        {"[[concepts/Foo.md]]", "1", "0"},
        {"stored concepts/Foo", "1", "0"},
        {"[[Foo title]]", "1", "0"},
        {"[[Foo#Intro]]", "1", "0"},
        {"![[Foo]]", "1", "0"},
        {"((b-fooblock))", "1", "0"},
        {"[[Bar#^b-fooblock]]", "1", "0"}}},
      {"a new page makes dead links live",
       {},
       {"concepts/Foo.md", kFoo},
       {{"[[Foo]]", "0", "1"},
        {"[[concepts/Foo]]", "0", "1"},
        {"[[concepts/Foo.md]]", "0", "1"},
        {"stored concepts/Foo", "0", "1"},
        {"[[Foo title]]", "0", "1"},
        {"[[Foo#Intro]]", "0", "1"},
        {"![[Foo]]", "0", "1"},
        {"((b-fooblock))", "0", "1"},
        {"[[Bar#^b-fooblock]]", "0", "1"},
        {"![[concepts/Foo#^b-gone0000]]", "0", "0"}}},
      {"a block id moves to another page",
       {{"pages/a.md", "Here ^b-moveable\n"}, {"pages/b.md", "Nothing\n"}},
       {"pages/a.md", "Gone\n"},
       {{"((b-moveable))", "1", "0"}}},
      {"an anchor removed, its block kept",
       {{"pages/a.md", "Here ^b-moveable\n"}},
       {"pages/a.md", "Here\n"},
       {{"((b-moveable))", "1", "0"}}},
      {"an anchor added to a page",
       {{"pages/b.md", "Nothing\n"}},
       {"pages/b.md", "Now ^b-moveable\n"},
       {{"((b-moveable))", "0", "1"}}},
      {"a folder outside the five: path and title only",
       {},
       {"notes/Gamma.md", "---\ntitle: G\n---\n"},
       {{"[[Gamma]]", "0", "0"}, {"[[notes/Gamma]]", "0", "1"}, {"[[G]]", "0", "1"}}},
      {"a page at the root, by its title",
       {},
       {"Root.md", "Text\n"},
       {{"[[Root]]", "0", "1"}, {"[[Root.md]]", "0", "1"}}},
      {"the page's own references to other pages",
       {{"pages/b.md", "---\ntitle: Elsewhere\n---\n\nThere ^b-elsewher\n"},
        {"pages/a.md", "Old\n"}},
       {"pages/a.md", "New [[Elsewhere]] [[Bar#^b-elsewher]] [[Nowhere]]\n"},
       {{"[[Elsewhere]]", "", "1"}, {"[[Bar#^b-elsewher]]", "", "1"}, {"[[Nowhere]]", "", "0"}}},
      {"the page's own references to itself",
       {{"pages/a.md", "Old ^b-selfself\n"}},
       {"pages/a.md", "New [[pages/a]] ((b-selfself)) ^b-selfself\n"},
       {{"[[pages/a]]", "", "1"}, {"((b-selfself))", "", "1"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    exec("DELETE FROM pages");
    std::filesystem::remove_all(root() / "pages");
    std::filesystem::remove_all(root() / "concepts");
    std::filesystem::remove_all(root() / "notes");
    std::filesystem::remove(path("Root.md"));
    change("pages/linker.md", kLinker);
    // A path without ".md", which the parser never stores but the rule
    // allows; nothing it names exists yet.
    exec(
        "INSERT INTO refs (src_block, target, kind, raw_text, src_offset) SELECT id, "
        "'concepts/Foo', 'page_link', 'stored concepts/Foo', 0 FROM blocks "
        "WHERE page_id = 'pages/linker.md' LIMIT 1");
    for (const File& f : c.setup) change(f.rel, f.text);
    for (const Expect& e : c.expect) EXPECT_EQ(flag(e.raw), e.before) << e.raw << " before";
    change(c.change.rel, c.change.text);
    for (const Expect& e : c.expect) EXPECT_EQ(flag(e.raw), e.after) << e.raw << " after";
    EXPECT_EQ(full_resolution_changes(), "");
  }
}

// A long run of single-page changes on a generated wiki: writes that rename
// titles, move block ids between pages and make links go dead and live
// again, and deletions. After every step the flags are those the full
// resolution gives.
TEST_F(PageResolveTest, EveryStepEqualsTheFullResolution) {
  constexpr int kWikiPages = 40;
  bench::write_synthetic_wiki(root().string(), kWikiPages, 3);
  // Pages the steps change; two of them are generated pages that others
  // link to by title and by their blocks.
  const std::map<std::string, int> generated = {{bench::synthetic_page_id(3), 3},
                                                {bench::synthetic_page_id(4), 4}};
  const std::vector<std::string> changing = {
      "pages/Alpha.md", "concepts/Beta.md",          "notes/Gamma.md",
      "Root.md",        bench::synthetic_page_id(3), bench::synthetic_page_id(4)};
  const std::vector<std::string> titles = {"Alpha", "Beta", "Shared", "Topic 00003",
                                           "Gamma", "G#x",  ""};
  const std::vector<std::string> block_ids = {"b-pool0001", "b-pool0002", "b-pool0003",
                                              "b-pool0004", "b-pool0005", "b-pool0006"};
  const std::vector<std::string> links = {
      "[[Alpha]]",         "[[pages/Alpha]]", "[[pages/Alpha.md]]",      "[[Beta]]",
      "[[concepts/Beta]]", "[[Gamma]]",       "[[notes/Gamma]]",         "[[notes/Gamma.md]]",
      "[[Root]]",          "[[Shared]]",      "[[Topic 00003]]",         "[[Topic 00004#Intro]]",
      "[[Shared#Intro]]",  "![[Alpha]]",      "![[Shared#^b-pool0001]]", "[[Beta#^b-pool0002]]",
      "[[G#x]]",           "((b-pool0001))",  "((b-pool0002))",          "((b-pool0003))",
      "((b-pool0004))",    "((b-pool0005))",  "((b-pool0006))",          "#tag"};
  std::string linker;
  for (const std::string& link : links) linker += link + "\n\n";
  write("pages/linker.md", linker);
  ASSERT_TRUE(sync_index(index()).ok());
  ASSERT_EQ(full_resolution_changes(), "");

  std::mt19937 rng(11);
  auto pick = [&](size_t n) { return static_cast<size_t>(rng() % n); };
  std::map<std::string, std::string> owner;  // block id -> page holding it
  auto release = [&](const std::string& page) {
    std::erase_if(owner, [&](const auto& held) { return held.second == page; });
  };
  auto page_text = [&](const std::string& page) {
    std::string text;
    const std::string& title = titles[pick(titles.size())];
    if (!title.empty()) text += "---\ntitle: \"" + title + "\"\n---\n\n";
    text += "## Intro\n\n";
    release(page);
    for (int block = 0; block < 3; ++block) {
      text += block == 1 ? "- item " : "text ";
      text += links[pick(links.size())] + " " + links[pick(links.size())];
      const std::string& id = block_ids[pick(block_ids.size())];
      // Some blocks stay unanchored; an id held by another page is not taken.
      if (pick(3) != 0 && !owner.contains(id)) {
        owner[id] = page;
        text += " ^" + id;
      }
      text += "\n\n";
    }
    return text;
  };

  auto linker_flags = [&] {
    return rows(
        "SELECT refs.id, resolved FROM refs JOIN blocks ON blocks.id = refs.src_block "
        "WHERE blocks.page_id = 'pages/linker.md' ORDER BY refs.id");
  };
  int went_live = 0, went_dead = 0;
  for (int step = 0; step < 150; ++step) {
    const std::string& page = changing[pick(changing.size())];
    const auto before = linker_flags();
    std::string what;
    if (pick(4) == 0) {
      what = "delete " + page;
      release(page);
      change(page, nullptr);
    } else if (generated.contains(page) && pick(2) == 0) {
      // A generated page gets its own text back, with its anchors.
      what = "restore " + page;
      release(page);
      change(page, bench::synthetic_page_text(generated.at(page), kWikiPages, 3).c_str());
    } else {
      what = "write " + page;
      change(page, page_text(page).c_str());
    }
    ASSERT_EQ(full_resolution_changes(), "") << "step " << step << ": " << what;
    const auto after = linker_flags();
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < after.size(); ++i) {
      went_live += before[i][1] == "0" && after[i][1] == "1";
      went_dead += before[i][1] == "1" && after[i][1] == "0";
    }
  }
  // The linker page was never rewritten: its flags moved with the others'
  // changes alone, both ways.
  EXPECT_GT(went_live, 20);
  EXPECT_GT(went_dead, 20);
}

}  // namespace
}  // namespace wiki
