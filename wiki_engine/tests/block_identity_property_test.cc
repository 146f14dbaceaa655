// Random runs of what happens to a small wiki's files, inside and outside
// the application: edits, copies of pages, pastes of anchored lines,
// deletions of blocks and pages, renames, decisions on unanchored blocks,
// anchoring, moves of anchored lines between pages, duplicate repairs, and
// the syncs, single page indexings and rebuilds that follow them. Some
// anchored blocks carry review decisions. After every step each decision
// is on a block whose file carries its id, and on no other block.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/index_fixture.h"
#include "wiki_engine/edit/block_edits.h"
#include "wiki_engine/edit/block_meta.h"
#include "wiki_engine/edit/fix_duplicate_anchor.h"
#include "wiki_engine/health/duplicate_anchors.h"
#include "wiki_engine/indexer/page_upsert.h"
#include "wiki_engine/indexer/rescan.h"
#include "wiki_engine/parser/page_parser.h"

namespace wiki {
namespace {

namespace fs = std::filesystem;

constexpr int kRuns = 12;
constexpr int kSteps = 40;

// Page names that sort before, between and after one another in walk order.
const char* const kNames[] = {"0/first.md", "concepts/c.md", "pages/a.md",
                              "pages/m.md", "pages/z.md",    "zz/last.md"};

class BlockIdentityProperty : public testing::IndexFixture {
 protected:
  using Page = std::vector<std::string>;  // one line per block

  void save(const std::string& page) const {
    std::string text;
    for (const std::string& line : pages_.at(page)) text += line + "\n\n";
    write(page, text);
  }

  // A sync, a rebuild, or the indexing of the one page a step changed, as
  // an edit of the application does it.
  void sync_with(std::mt19937& rng, const std::vector<std::string>& changed) {
    const unsigned way = rng() % 3;
    switch (way == 1 && changed.size() > 1 ? 0 : way) {
      case 0: {
        auto r = rescan_wiki(index(), false);
        ASSERT_TRUE(r.ok()) << r.error().display();
        break;
      }
      case 1:
        for (const std::string& page : changed) {
          auto r = upsert_page(index(), path(page));
          ASSERT_TRUE(r.ok()) << r.error().display();
        }
        break;
      default: {
        auto r = rescan_wiki(index(), true);
        ASSERT_TRUE(r.ok()) << r.error().display();
      }
    }
  }

  std::string any_page(std::mt19937& rng) const {
    auto it = pages_.begin();
    std::advance(it, rng() % pages_.size());
    return it->first;
  }

  std::string free_name(std::mt19937& rng) const {
    for (;;) {
      const std::string name = kNames[rng() % std::size(kNames)];
      std::string candidate = name.substr(0, name.size() - 3) + std::to_string(rng() % 9) + ".md";
      if (!pages_.count(candidate)) return candidate;
    }
  }

  // One random step; the pages it changed.
  std::vector<std::string> step(std::mt19937& rng, std::string& what) {
    const std::string page = any_page(rng);
    Page& lines = pages_[page];
    switch (rng() % 10) {
      case 0: {  // an outside edit of one block's text, its anchor kept
        if (lines.empty()) break;
        std::string& line = lines[rng() % lines.size()];
        const size_t caret = line.find(" ^");
        line.insert(caret == std::string::npos ? line.size() : caret, " more");
        what = "edit " + page;
        save(page);
        return {page};
      }
      case 1: {  // a copy of the whole page
        const std::string copy = free_name(rng);
        pages_[copy] = lines;
        what = "copy " + page + " to " + copy;
        save(copy);
        return {copy};
      }
      case 2: {  // a paste of an anchored line of any page into this one
        const std::string from = any_page(rng);
        if (pages_[from].empty()) break;
        const std::string line = pages_[from][rng() % pages_[from].size()];
        Page& into = pages_[page];
        into.insert(into.begin() + static_cast<std::ptrdiff_t>(rng() % (into.size() + 1)), line);
        what = "paste '" + line + "' into " + page;
        save(page);
        return {page};
      }
      case 3: {  // a block deleted
        if (lines.empty()) break;
        const size_t at = rng() % lines.size();
        what = "delete '" + lines[at] + "' from " + page;
        lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(at));
        save(page);
        return {page};
      }
      case 4: {  // a page deleted
        if (pages_.size() < 2) break;
        pages_.erase(page);
        fs::remove(path(page));
        what = "remove " + page;
        return {page};
      }
      case 5: {  // a page renamed outside the application
        const std::string to = free_name(rng);
        pages_[to] = std::move(pages_[page]);
        pages_.erase(page);
        fs::create_directories(path(to).parent_path());
        fs::rename(path(page), path(to));
        what = "rename " + page + " to " + to;
        return {page, to};
      }
      case 6: {  // a new line without an anchor decided on, then the page anchored
        const std::string line = "loose line " + std::to_string(++loose_);
        lines.push_back(line);
        save(page);
        auto indexed = upsert_page(index(), path(page));
        EXPECT_TRUE(indexed.ok());
        approve(value("SELECT id FROM blocks WHERE page_id = '" + page + "' AND content = '" +
                      line + "'"));
        auto added = assign_anchors(index(), page);
        EXPECT_TRUE(added.ok()) << added.error().display();
        reload(page);
        what = "anchor " + page;
        return {};
      }
      case 7: {  // a duplicate repaired
        auto duplicates = find_duplicate_anchors(index());
        EXPECT_TRUE(duplicates.ok());
        if (!duplicates.ok() || duplicates->empty()) break;
        const std::string id = (*duplicates)[rng() % duplicates->size()].id;
        auto fixed = fix_duplicate_anchor(index(), id);
        EXPECT_TRUE(fixed.ok()) << fixed.error().display();
        for (auto& [name, text] : pages_) reload(name);
        what = "fix " + id;
        return {};
      }
      case 8: {  // an anchored line moved to another page, maybe new words in its place
        // Mostly a line whose id carries a decision.
        std::vector<size_t> anchored, decided;
        for (size_t i = 0; i < lines.size(); ++i) {
          const size_t caret = lines[i].find(" ^");
          if (caret == std::string::npos) continue;
          anchored.push_back(i);
          if (decided_.count(lines[i].substr(caret + 2))) decided.push_back(i);
        }
        const std::vector<size_t>& from = decided.empty() || rng() % 4 == 0 ? anchored : decided;
        if (from.empty()) break;
        const size_t at = from[rng() % from.size()];
        const std::string to = rng() % 3 ? any_page(rng) : free_name(rng);
        if (to == page) break;
        const std::string line = lines[at];
        if (rng() % 2) {
          lines[at] = "new words " + std::to_string(++loose_);
        } else {
          lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(at));
        }
        Page& into = pages_[to];
        into.insert(into.begin() + static_cast<std::ptrdiff_t>(rng() % (into.size() + 1)), line);
        fs::create_directories(path(to).parent_path());
        save(to);
        save(page);
        what = "move '" + line + "' from " + page + " to " + to;
        if (rng() % 2) return {page, to};
        // As the application saves them: the page it went to, then the one it left.
        auto indexed = upsert_page(index(), path(to));
        EXPECT_TRUE(indexed.ok()) << indexed.error().display();
        return {page};
      }
      default:
        what = "re-index";
        return {};
    }
    what = "nothing";
    return {};
  }

  // Takes a page's lines back from its file after the engine wrote it.
  void reload(const std::string& page) {
    std::ifstream in(path(page), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    Page lines;
    std::string line;
    while (std::getline(text, line)) {
      if (!line.empty()) lines.push_back(line);
    }
    pages_[page] = lines;
  }

  // Every decision is on a block whose file carries its id; no other
  // block has one.
  void check(const std::string& after) const {
    SCOPED_TRACE(after);
    std::map<std::string, std::set<std::string>> carriers;  // id -> pages
    for (const auto& [page, lines] : pages_) {
      std::string text;
      for (const std::string& line : lines) text += line + "\n\n";
      for (const ParsedBlock& block : parse_page(text).blocks) {
        if (block.anchored) carriers[block.id].insert(page);
      }
    }
    for (const std::string& id : decided_) {
      const std::string holder = value("SELECT page_id FROM blocks WHERE id = '" + id + "'");
      const std::string verification =
          value("SELECT verification FROM block_meta WHERE block_id = '" + id + "'");
      const std::string note = value("SELECT value FROM properties WHERE block_id = '" + id +
                                     "' AND key = 'review_note'");
      if (!carriers.count(id)) {
        EXPECT_EQ(holder, "") << id;
        continue;
      }
      EXPECT_TRUE(carriers[id].count(holder)) << id << " held by '" << holder << "'";
      EXPECT_EQ(verification, "approved") << id;
      EXPECT_EQ(note, "note " + id) << id;
      EXPECT_EQ(value("SELECT COUNT(*) FROM review_history WHERE block_id = '" + id + "'"), "1")
          << id;
    }
    for (const auto& row : rows("SELECT block_id FROM block_meta")) {
      EXPECT_TRUE(decided_.count(row[0])) << row[0] << " has a decision it was never given";
    }
    EXPECT_EQ(value("SELECT COUNT(*) FROM properties WHERE key = 'review_note'"),
              value("SELECT COUNT(*) FROM block_meta"));
  }

  void approve(const std::string& id) {
    BlockMetaUpdate update;
    update.verification = VerificationStatus::Approved;
    update.review_note = "note " + id;
    auto set = set_block_meta(index(), id, update);
    ASSERT_TRUE(set.ok()) << id << ": " << set.error().display();
    decided_.insert(id);
  }

  void start(std::mt19937& rng) {
    int n = 0;
    for (const char* name : {"pages/a.md", "pages/m.md", "concepts/c.md"}) {
      Page lines;
      for (int b = 0; b < 3; ++b) {
        char id[16];
        std::snprintf(id, sizeof id, "b-Id%06d", ++n);
        lines.push_back("claim " + std::to_string(n) + " ^" + id);
        if (rng() % 2) decided_.insert(id);
      }
      lines.push_back("loose line " + std::to_string(++loose_));
      pages_[name] = lines;
      save(name);
    }
    auto r = rescan_wiki(index(), false);
    ASSERT_TRUE(r.ok());
    const std::set<std::string> chosen = decided_;
    for (const std::string& id : chosen) approve(id);
  }

  std::map<std::string, Page> pages_;
  std::set<std::string> decided_;
  int loose_ = 0;
};

TEST_F(BlockIdentityProperty, EveryDecisionStaysOnABlockThatCarriesItsId) {
  for (int run = 0; run < kRuns; ++run) {
    SCOPED_TRACE("seed " + std::to_string(run));
    for (const auto& [page, lines] : pages_) fs::remove(path(page));
    exec("DELETE FROM pages");
    pages_.clear();
    decided_.clear();
    std::mt19937 rng(static_cast<uint32_t>(run));
    start(rng);
    check("start");
    std::string history;
    for (int s = 0; s < kSteps; ++s) {
      std::string what;
      const std::vector<std::string> changed = step(rng, what);
      sync_with(rng, changed);
      history += std::to_string(s) + ": " + what + "\n";
      check(history);
      if (::testing::Test::HasFailure()) return;
    }
  }
}

}  // namespace
}  // namespace wiki
