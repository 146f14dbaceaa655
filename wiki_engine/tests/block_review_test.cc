// Block metadata updates, the review queue and history, and the duplicate
// anchor scan and repair.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/block_fixture.h"
#include "wiki_engine/edit/block_meta.h"
#include "wiki_engine/edit/fix_duplicate_anchor.h"
#include "wiki_engine/health/duplicate_anchors.h"
#include "wiki_engine/indexer/page_upsert.h"
#include "wiki_engine/query/review_queue.h"

namespace wiki {
namespace {

using Rows = std::vector<std::vector<std::string>>;

// Gives each test one indexed page with three anchored blocks and no metadata, and reads the
// results back with plain SQL, so that the functions under test are not used to check themselves.
class BlockReview : public testing::BlockFixture {
 protected:
  void SetUp() override {
    BlockFixture::SetUp();
    page("pages/p.md", "a ^b-aaaaaaaa\n\nb ^b-bbbbbbbb\n\nc ^b-cccccccc\n");
  }

  Rows meta(const std::string& id) {
    return rows(
        "SELECT source, verification, reviewed_by, reviewed_at, source_doc FROM block_meta"
        " WHERE block_id = '" +
        id + "'");
  }
  // Oldest record first, the reverse of what list_review_history returns.
  Rows history(const std::string& id) {
    return rows(
        "SELECT from_verification, to_verification, reviewed_by, reviewed_at, note"
        " FROM review_history WHERE block_id = '" +
        id + "' ORDER BY id");
  }
  // The tests read an empty result as "no note".
  std::string note(const std::string& id) {
    return value("SELECT value FROM properties WHERE key = 'review_note' AND block_id = '" + id +
                 "'");
  }
  // A failed listing is recorded as a test failure and gives an empty list, so the result is not
  // dereferenced without a value.
  std::vector<std::string> queue(std::optional<std::string_view> status) {
    auto blocks = list_review_queue(index(), status);
    EXPECT_TRUE(blocks.ok());
    std::vector<std::string> ids;
    if (blocks.ok()) {
      for (const Block& b : *blocks) ids.push_back(b.id);
    }
    // Sorting drops the queue's own order, so callers compare membership alone. The order is
    // checked in QueueKeepsTheTwoHundredMostRecentlyUpdated.
    std::sort(ids.begin(), ids.end());
    return ids;
  }
};

// Leaving out the time leaves reviewed_at unset in the update, which is a case of its own: see
// AFirstVerificationWithoutTimeIsStampedNow.
BlockMetaUpdate verdict(VerificationStatus v, std::optional<int64_t> at = std::nullopt) {
  BlockMetaUpdate u;
  u.verification = v;
  u.reviewed_at = at;
  return u;
}

TEST_F(BlockReview, MetadataRowNoteAndHistory) {
  // An update with no fields still creates the row with its defaults, but since it carries no
  // verification it adds no history.
  ASSERT_TRUE(set_block_meta(index(), "b-aaaaaaaa", BlockMetaUpdate{}).ok());
  EXPECT_EQ(meta("b-aaaaaaaa"), (Rows{{"user_created", "unreviewed", "NULL", "NULL", "NULL"}}));
  EXPECT_TRUE(history("b-aaaaaaaa").empty());

  BlockMetaUpdate flag = verdict(VerificationStatus::Flagged, 10);
  flag.reviewed_by = "user";
  flag.review_note = "  look again ";
  flag.source_doc = "doc.pdf";
  ASSERT_TRUE(set_block_meta(index(), "b-aaaaaaaa", flag).ok());
  // The note is stored without its surrounding spaces, and the history below holds the same
  // trimmed text.
  EXPECT_EQ(note("b-aaaaaaaa"), "look again");

  // Approving clears the note, yet the history keeps the one given.
  BlockMetaUpdate approve = verdict(VerificationStatus::Approved, 20);
  // With both fields set, clearing wins for the stored note, while "fine" still reaches the
  // history.
  approve.clear_review_note = true;
  approve.review_note = "fine";
  ASSERT_TRUE(set_block_meta(index(), "b-aaaaaaaa", approve).ok());
  ASSERT_TRUE(
      set_block_meta(index(), "b-aaaaaaaa", verdict(VerificationStatus::Approved, 20)).ok());
  EXPECT_EQ(note("b-aaaaaaaa"), "");
  // Fields not given keep their value; none is ever cleared.
  EXPECT_EQ(meta("b-aaaaaaaa"), (Rows{{"user_created", "approved", "user", "20", "doc.pdf"}}));
  // Repeating a verdict adds a row even though nothing changes. Reviewer and note come from the
  // update itself, not from the metadata row: that row still says "user" while the two approvals
  // record NULL.
  EXPECT_EQ(history("b-aaaaaaaa"), (Rows{{"unreviewed", "flagged", "user", "10", "look again"},
                                         {"flagged", "approved", "NULL", "20", "fine"},
                                         {"approved", "approved", "NULL", "20", "NULL"}}));

  BlockMetaUpdate blank;
  blank.review_note = " ";
  exec("INSERT INTO properties (block_id, key, value) VALUES ('b-bbbbbbbb', 'review_note', 'x')");
  // A note of spaces alone trims to nothing and removes the note that was there.
  ASSERT_TRUE(set_block_meta(index(), "b-bbbbbbbb", blank).ok());
  EXPECT_EQ(note("b-bbbbbbbb"), "");

  // The newest decision first; at one time, the later recorded first.
  auto listed = list_review_history(index(), "b-aaaaaaaa");
  ASSERT_TRUE(listed.ok());
  ASSERT_EQ(listed->size(), 3u);
  // Both approvals have time 20, so the one recorded second, approved to approved, leads. The
  // flagging at time 10 comes last.
  EXPECT_EQ((*listed)[0].from_verification, "approved");
  EXPECT_EQ((*listed)[1].from_verification, "flagged");
  EXPECT_EQ((*listed)[2].to_verification, "flagged");
  // An unknown block gives an empty list, not an error.
  EXPECT_TRUE(list_review_history(index(), "b-nobody00")->empty());
}

TEST_F(BlockReview, AFirstVerificationWithoutTimeIsStampedNow) {
  ASSERT_TRUE(set_block_meta(index(), "b-aaaaaaaa", verdict(VerificationStatus::Approved)).ok());
  // Column 3 is reviewed_at. The metadata row keeps it empty, as no time was given; just the
  // history row is stamped.
  EXPECT_EQ(meta("b-aaaaaaaa")[0][3], "NULL");
  // The block had no metadata row before, so the old verification is NULL here and not
  // "unreviewed", as it is once a row exists.
  const Rows h = rows("SELECT from_verification, reviewed_at = created_at FROM review_history");
  EXPECT_EQ(h, (Rows{{"NULL", "1"}}));
}

TEST_F(BlockReview, AnUpdateThatFailsWritesNothing) {
  BlockMetaUpdate u = verdict(VerificationStatus::Flagged);
  u.review_note = "note";
  auto result = set_block_meta(index(), "b-notthere", u);
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error().kind, WikiErrorKind::Sql);
  EXPECT_EQ(value("SELECT COUNT(*) FROM block_meta"), "0");
  EXPECT_EQ(value("SELECT COUNT(*) FROM review_history"), "0");
  EXPECT_EQ(value("SELECT COUNT(*) FROM properties"), "0");

  // A history row that cannot be written undoes the row and the note too.
  exec(
      "CREATE TRIGGER refuse BEFORE INSERT ON review_history BEGIN SELECT RAISE(ABORT, 'no'); END");
  // This block exists, so the history insert is the step that fails. The metadata row and the note
  // have to be rolled back with it.
  ASSERT_FALSE(set_block_meta(index(), "b-aaaaaaaa", u).ok());
  EXPECT_EQ(value("SELECT COUNT(*) FROM block_meta"), "0");
  EXPECT_EQ(note("b-aaaaaaaa"), "");
}

TEST_F(BlockReview, QueueByStatus) {
  ASSERT_TRUE(set_block_meta(index(), "b-aaaaaaaa", verdict(VerificationStatus::Approved)).ok());
  ASSERT_TRUE(set_block_meta(index(), "b-bbbbbbbb", verdict(VerificationStatus::Rejected)).ok());
  using Ids = std::vector<std::string>;
  // Without a status the queue leaves out approved blocks. The third block has no metadata row and
  // still counts as unreviewed.
  EXPECT_EQ(queue(std::nullopt), (Ids{"b-bbbbbbbb", "b-cccccccc"}));
  EXPECT_EQ(queue("unreviewed"), (Ids{"b-cccccccc"}));
  EXPECT_EQ(queue("rejected"), (Ids{"b-bbbbbbbb"}));
  EXPECT_EQ(queue("approved"), (Ids{"b-aaaaaaaa"}));
  EXPECT_EQ(queue("flagged"), Ids{});
  // The status is matched exactly, including case and trailing spaces. An unknown one gives an
  // empty queue, not an error.
  EXPECT_EQ(queue("Unreviewed"), Ids{});
  EXPECT_EQ(queue("unreviewed "), Ids{});
}

TEST_F(BlockReview, QueueKeepsTheTwoHundredMostRecentlyUpdated) {
  std::string text;
  for (int i = 0; i < 205; ++i) text += "t" + std::to_string(i) + "\n\n";
  page("pages/many.md", text);
  // Gives the blocks of a page distinct times that grow down the page. Each paragraph starts two
  // lines after the one before, so t204 is the newest of all, and the three blocks of p.md are
  // among the oldest.
  exec("UPDATE blocks SET updated_at = src_line");
  auto blocks = list_review_queue(index(), std::nullopt);
  ASSERT_TRUE(blocks.ok());
  ASSERT_EQ(blocks->size(), 200u);
  EXPECT_EQ(blocks->front().content, "t204");
  EXPECT_TRUE(blocks->front().children.empty());
}

TEST_F(BlockReview, DuplicateAnchorsAreLinesThatEndWithTheSameAnchor) {
  write("pages/one.md",
        "x ^b-dddddddd\n\nsee [[pages/two#^b-dddddddd]] and ((b-dddddddd))\n\ny ^b-eeeeeeee  \n");
  write("pages/two.md", "\n\nz ^b-dddddddd\nglued^b-ffffffff\nB ^B-ffffffff\nw ^b-ffffffff tail\n");
  write("pages/Up.MD", "u ^b-eeeeeeee\n");
  write(".index/stray.md", "s ^b-eeeeeeee\n");
  write(".trash/old.md", "o ^b-eeeeeeee\n");
  auto found = find_duplicate_anchors(index());
  ASSERT_TRUE(found.ok()) << found.error().display();
  EXPECT_EQ(*found, (std::vector<DuplicateAnchor>{
                        {"b-dddddddd", {{"pages/one.md", 1}, {"pages/two.md", 3}}},
                        {"b-eeeeeeee", {{".trash/old.md", 1}, {"pages/one.md", 5}}},
                    }));
  // A page that is not text is left out; the others are still scanned.
  write("pages/bad.md", "caf\xE9 ^b-dddddddd\n");
  // The lone byte E9 makes the page invalid UTF-8, so its b-dddddddd is not added to the places
  // found before.
  auto with_bad = find_duplicate_anchors(index());
  ASSERT_TRUE(with_bad.ok()) << with_bad.error().display();
  EXPECT_EQ(*with_bad, *found);
}

TEST_F(BlockReview, TheRepairRenamesOnlyLaterAnchorsAndKeepsTheBytes) {
  write("pages/one.md", "x ^b-dddddddd\r\n\r\nsee [[pages/one#^b-dddddddd]]\r\n");
  write("pages/two.md", "y ^b-dddddddd\n\nz ^b-dddddddd ^b-dddddddd");
  auto fixed = fix_duplicate_anchor(index(), "b-dddddddd");
  ASSERT_TRUE(fixed.ok()) << fixed.error().display();
  EXPECT_EQ(fixed->changed, 2u);
  ASSERT_EQ(fixed->new_ids.size(), 2u);
  EXPECT_NE(fixed->new_ids[0], fixed->new_ids[1]);
  EXPECT_EQ(fixed->pages, std::vector<std::string>{"pages/two.md"});
  // The carriage returns here and the missing final line feed in two.md must survive the repair.
  EXPECT_EQ(text("pages/one.md"), "x ^b-dddddddd\r\n\r\nsee [[pages/one#^b-dddddddd]]\r\n");
  EXPECT_EQ(text("pages/two.md"),
            "y ^" + fixed->new_ids[0] + "\n\nz ^b-dddddddd ^" + fixed->new_ids[1]);
  // The repair also brings the index up to date, so the new id can be found without another
  // upsert.
  EXPECT_EQ(value("SELECT page_id FROM blocks WHERE id = '" + fixed->new_ids[1] + "'"),
            "pages/two.md");
  // One line-ending b-dddddddd is left, so a second repair finds no duplicate and reports an
  // error.
  EXPECT_EQ(fix_duplicate_anchor(index(), "b-dddddddd").error().display(),
            "other: duplicate anchor not found: b-dddddddd");
  EXPECT_EQ(fix_duplicate_anchor(index(), "B-DDDDDDDD").error().display(),
            "other: duplicate anchor not found: B-DDDDDDDD");
}

// A page copied whole shares every anchor with its original; it is
// indexed with fresh ids for them, and each anchor's repair writes one into
// its file.
TEST_F(BlockReview, ACopiedPageIsRepairedOneAnchorAfterAnother) {
  const std::string original = "# A ^b-dup00001\n\nsecond ^b-dup00002\n";
  // Indexing a.md first matters: its blocks take the ids from the text, and the copy then has to
  // be given others.
  page("pages/a.md", original);
  write("pages/b.md", original);
  ASSERT_TRUE(upsert_page(index(), path("pages/b.md")).ok());
  EXPECT_EQ(value("SELECT COUNT(*) FROM blocks WHERE page_id = 'pages/b.md'"), "2");
  EXPECT_EQ(value("SELECT page_id FROM blocks WHERE id = 'b-dup00001'"), "pages/a.md");

  // Repairs this anchor alone. The second one is still shared by both files until its own call.
  auto first = fix_duplicate_anchor(index(), "b-dup00001");
  ASSERT_TRUE(first.ok()) << first.error().display();
  EXPECT_EQ(first->pages, std::vector<std::string>{"pages/b.md"});
  auto second = fix_duplicate_anchor(index(), "b-dup00002");
  ASSERT_TRUE(second.ok()) << second.error().display();
  ASSERT_EQ(first->new_ids.size(), 1u);
  ASSERT_EQ(second->new_ids.size(), 1u);

  EXPECT_EQ(text("pages/a.md"), original);
  EXPECT_EQ(text("pages/b.md"),
            "# A ^" + first->new_ids[0] + "\n\nsecond ^" + second->new_ids[0] + "\n");
  // Still two: indexing the repaired page replaces its blocks and doesn't add to them.
  EXPECT_EQ(value("SELECT COUNT(*) FROM blocks WHERE page_id = 'pages/b.md'"), "2");
  EXPECT_EQ(value("SELECT page_id FROM blocks WHERE id = '" + second->new_ids[0] + "'"),
            "pages/b.md");
  EXPECT_TRUE(find_duplicate_anchors(index())->empty());
}

}  // namespace
}  // namespace wiki
