// The health report over real page files, the wiki's counts, and what both
// answer when the index cannot be read.
#include "wiki_engine/health/health_report.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/block_fixture.h"
#include "wiki_engine/edit/block_meta.h"
#include "wiki_engine/health/ambiguous_links.h"
#include "wiki_engine/health/duplicate_anchors.h"
#include "wiki_engine/health/health_findings.h"
#include "wiki_engine/json/codec.h"
#include "wiki_engine/query/review_queue.h"
#include "wiki_engine/query/wiki_stats.h"
#include "wiki_engine/records/wiki_stats.h"

namespace wiki {
namespace {

std::vector<std::string> ids_of(const std::vector<Block>& blocks) {
  std::vector<std::string> ids;
  for (const Block& b : blocks) ids.push_back(b.id);
  return ids;
}

template <typename T>
std::string json_of(const T& value) {
  std::string out;
  write_json_text(value, out);
  return out;
}

class HealthReport : public testing::BlockFixture {
 protected:
  WikiHealthReport report() {
    auto built = build_health_report(index());
    EXPECT_TRUE(built.ok()) << built.error().display();
    return built.ok() ? std::move(built).value() : WikiHealthReport{};
  }

  void review(const std::string& id, VerificationStatus verdict) {
    BlockMetaUpdate update;
    update.verification = verdict;
    auto done = set_block_meta(index(), id, update);
    ASSERT_TRUE(done.ok()) << done.error().display();
  }
};

TEST_F(HealthReport, AnEmptyWikiHasNothingToReportAndCountsZero) {
  EXPECT_EQ(json_of(report()),
            R"({"dead_refs":[],"orphans":[],"duplicate_anchors":[],"ambiguous_links":[],)"
            R"("unanchored_pages":[],"flagged_blocks":[],"rejected_blocks":[]})");
  auto stats = collect_stats(index());
  ASSERT_TRUE(stats.ok()) << stats.error().display();
  EXPECT_EQ(json_of(*stats), R"({"pages":0,"blocks":0,"refs":0,"dead_refs":0,"unanchored_pages":0,)"
                             R"("daily":0,"concepts":0,"sources":0,"generic":0,"raw":0})");
}

TEST_F(HealthReport, GathersEveryFindingInItsField) {
  page("pages/a.md", "# Alpha ^b-aaaaaaaa\n\nsee [[Nowhere]] ^b-bbbbbbbb\n\nclaim ^b-cccccccc\n");
  page("concepts/alpha.md", "# alpha ^b-dddddddd\n\nsame ^b-eeeeeeee\n\nloose line\n");
  page("pages/links.md",
       "[[pages/a#^b-aaaaaaaa]] and [[alpha]] ^b-ffffffff\n\nwrong ^b-gggggggg\n");
  write("pages/copy.md", "copied ^b-eeeeeeee\n");  // on disk only
  review("b-cccccccc", VerificationStatus::Flagged);
  review("b-gggggggg", VerificationStatus::Rejected);
  review("b-bbbbbbbb", VerificationStatus::Approved);

  const WikiHealthReport r = report();
  ASSERT_EQ(r.dead_refs.size(), 1u);
  EXPECT_EQ(r.dead_refs[0].target, "Nowhere");
  EXPECT_EQ(r.dead_refs[0].src_block_id, "b-bbbbbbbb");
  // Linked into, b-aaaaaaaa is no orphan; the rest are.
  std::vector<std::string> orphans = ids_of(r.orphans);
  std::sort(orphans.begin(), orphans.end());
  EXPECT_EQ(orphans.size(), 7u);
  EXPECT_EQ(std::count(orphans.begin(), orphans.end(), "b-aaaaaaaa"), 0);
  EXPECT_EQ(r.duplicate_anchors,
            (std::vector<DuplicateAnchor>{
                {"b-eeeeeeee", {{"concepts/alpha.md", 3}, {"pages/copy.md", 1}}}}));
  ASSERT_EQ(r.ambiguous_links.size(), 1u);
  EXPECT_EQ(r.ambiguous_links[0].raw_text, "[[alpha]]");
  std::vector<std::string> candidates = r.ambiguous_links[0].candidates;
  std::sort(candidates.begin(), candidates.end());
  EXPECT_EQ(candidates, (std::vector<std::string>{"concepts/alpha.md", "pages/a.md"}));
  ASSERT_EQ(r.unanchored_pages.size(), 1u);
  EXPECT_EQ(r.unanchored_pages[0].id, "concepts/alpha.md");
  EXPECT_EQ(ids_of(r.flagged_blocks), std::vector<std::string>{"b-cccccccc"});
  ASSERT_EQ(ids_of(r.rejected_blocks), std::vector<std::string>{"b-gggggggg"});
  EXPECT_TRUE(r.rejected_blocks[0].meta.has_value());

  // Each field is what its finder gives on its own.
  EXPECT_EQ(json_of(r.dead_refs), json_of(*find_dead_refs(index())));
  EXPECT_EQ(json_of(r.orphans), json_of(*find_orphans(index(), 100)));
  EXPECT_EQ(json_of(r.ambiguous_links), json_of(*find_ambiguous_links(index())));
  EXPECT_EQ(json_of(r.unanchored_pages), json_of(*list_unanchored_pages(index())));
  EXPECT_EQ(json_of(r.flagged_blocks), json_of(*list_review_queue(index(), "flagged")));
}

TEST_F(HealthReport, ListsAtMostAHundredOrphans) {
  std::string text;
  for (int i = 0; i < 150; ++i) text += "line " + std::to_string(i) + "\n\n";
  page("pages/many.md", text);
  EXPECT_EQ(report().orphans.size(), 100u);
  EXPECT_EQ(find_orphans(index(), 5000)->size(), 150u);
}

TEST_F(HealthReport, FailsWithTheFirstStepThatFails) {
  page("pages/a.md", "claim ^b-cccccccc\n");
  review("b-cccccccc", VerificationStatus::Rejected);
  // A rejected block whose metadata cannot be read fails the last step.
  exec("UPDATE block_meta SET confidence = 'high'");
  auto built = build_health_report(index());
  ASSERT_FALSE(built.ok());
  EXPECT_EQ(built.error().kind, WikiErrorKind::Sql);

  // A page file that is not UTF-8 is left out of the anchor scan; the
  // report is still made.
  exec("UPDATE block_meta SET confidence = NULL");
  ASSERT_TRUE(build_health_report(index()).ok());
  write("pages/bad.md", "caf\xE9 ^b-cccccccc\n");
  built = build_health_report(index());
  ASSERT_TRUE(built.ok()) << built.error().display();
  EXPECT_TRUE(built->duplicate_anchors.empty());
}

TEST_F(HealthReport, CountsPagesBlocksReferencesAndPageKinds) {
  page("daily/2024-01-01.md", "today [[Missing]] ^b-aaaaaaaa\n");
  page("concepts/c.md", "idea #tag ((b-zzzzzzzz)) ^b-bbbbbbbb\n");
  page("sources/s.md", "source ^b-cccccccc\n");
  page("pages/p.md", "unanchored\n");
  page("pages/q.md", "also ![[Gone]] ^b-dddddddd\n");
  page("raw/r.md", "raw ^b-eeeeeeee\n");
  page("top.md", "outside the kind folders ^b-ffffffff\n");
  exec("UPDATE pages SET parse_error = 'broken' WHERE id = 'sources/s.md'");
  auto stats = collect_stats(index());
  ASSERT_TRUE(stats.ok()) << stats.error().display();
  WikiStats expected;
  expected.pages = 7;
  expected.blocks = 7;
  expected.refs = 4;
  expected.dead_refs = 3;         // a page link, a block reference and an embed
  expected.unanchored_pages = 1;  // a parse error alone does not count
  expected.daily = 1;
  expected.concepts = 1;
  expected.sources = 1;
  expected.generic = 2;
  expected.raw = 1;
  EXPECT_EQ(*stats, expected);
}

// A column whose value cannot be computed fails at step time, not when the
// statement is prepared. The view keeps every other column readable.
// The flag of an unresolved reference, and of the one that targets the
// block, cannot be read: every finder meets one of them.
constexpr char kRefsFailingOnResolved[] =
    "ALTER TABLE refs RENAME TO refs_rows;"
    "CREATE VIEW refs AS SELECT id, src_block, target, kind, raw_text, src_offset,"
    " json(IIF(resolved AND target NOT LIKE '%b-aaaaaaaa', '1', '{')) AS resolved FROM refs_rows";

TEST_F(HealthReport, AFailureWhileSteppingIsAnErrorNeverAShortListOrAZeroCount) {
  page("pages/a.md", "see [[Nowhere]] and [[pages/a]] ^b-aaaaaaaa\n");
  page("pages/b.md", "back to ((b-aaaaaaaa)) ^b-bbbbbbbb\n");
  exec(kRefsFailingOnResolved);
  struct Case {
    const char* name;
    WikiResult<void> outcome;
  };
  auto outcome = [](const auto& result) -> WikiResult<void> {
    if (!result.ok()) return failure(result.error());
    return {};
  };
  const Case cases[] = {
      {"dead references", outcome(find_dead_refs(index()))},
      {"orphans", outcome(find_orphans(index(), 100))},
      {"counts", outcome(collect_stats(index()))},
      {"report", outcome(build_health_report(index()))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_FALSE(c.outcome.ok());
    EXPECT_EQ(c.outcome.error().kind, WikiErrorKind::Sql);
  }
}

}  // namespace
}  // namespace wiki
