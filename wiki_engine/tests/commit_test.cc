/*
 * Checks how a page's new text reaches the disk and the index together, and when a write must be
 * refused. The plain commit takes both texts from its caller, the page write adds path checks and
 * folder creation, and the guarded write also compares a content hash first. The tests run against
 * a scratch root with a live index, then read back the file and the indexed hash, which must agree
 * after each successful write. Edits made behind the index's back and links leading out of the
 * root set up the refusals.
 */
#include "wiki_engine/edit/commit.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "support/index_fixture.h"
#include "support/scratch_dir.h"
#include "wiki_engine/edit/lines.h"
#include "wiki_engine/query/query_pages.h"
#include "wiki_engine/util/file_io.h"
#include "wiki_engine/util/hash.h"

namespace wiki {
namespace {

namespace fs = std::filesystem;

// Reads both sides of a commit separately, the bytes on disk and the hash in the index, so a test
// can tell a write that was not indexed from one that was.
class PageCommit : public wiki::testing::IndexFixture {
 protected:
  std::string read(const std::string& page) const {
    auto bytes = read_file_bytes(path(page));
    EXPECT_TRUE(bytes.ok()) << page;
    return bytes.ok() ? *bytes : std::string();
  }

  // An edit made outside the application: the index does not see it.
  void write_outside(const std::string& page, const std::string& text) const { write(page, text); }

  // The content hash the index holds for a page; "" when it has no row.
  std::string indexed_hash(const std::string& page) const {
    // Any failed lookup gives "", not just a missing row. No test can mistake that for a real
    // hash, since even empty text is compared through content_hash.
    auto got = get_page(index(), page);
    return got.ok() ? got->content_hash : "";
  }
};

TEST_F(PageCommit, DiffChangedFlagAndWhenTheFileIsWritten) {
  struct Case {
    const char* name;
    const char* old_text;
    const char* new_text;
    bool dry_run;
    const char* diff;
    bool changed;
    bool written;
  };
  // The diff lists only lines whose text is absent from the other side, without line ends. Going
  // from "x\nx\ny\n" to "x\ny\n" therefore shows the two headers and no line, yet counts as
  // changed and is written. Equal texts give an empty diff without headers.
  const Case cases[] = {
      {"equal texts", "a\nb\n", "a\nb\n", false, "", false, false},
      {"dry run", "a\nb\n", "a\nc\n", true, "--- before\n+++ after\n-b\n+c\n", true, false},
      {"real change", "a\nb\n", "a\nc\n", false, "--- before\n+++ after\n-b\n+c\n", true, true},
      {"CRLF to LF", "a\r\nb\r\n", "a\nb\n", false, "--- before\n+++ after\n", true, true},
      {"final line feed", "a\nb", "a\nb\n", false, "--- before\n+++ after\n", true, true},
      {"one of two equal lines", "x\nx\ny\n", "x\ny\n", false, "--- before\n+++ after\n", true,
       true},
  };
  // Each case gets a page of its own, case0.md onwards, so a hash or written path left by an
  // earlier case cannot satisfy a later one.
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string page = "pages/case" + std::to_string(n++) + ".md";
    // The disk holds something else, so a write of either text shows.
    write_outside(page, "on disk\n");
    // The old text serves the diff and the changed flag; it is not checked against the disk, which
    // holds "on disk\n" here, and the commit still succeeds.
    auto commit = commit_page_edit(index(), path(page), c.old_text, c.new_text, c.dry_run);
    ASSERT_TRUE(commit.ok()) << commit.error().debug();
    EXPECT_EQ(commit->diff, c.diff);
    EXPECT_EQ(commit->changed, c.changed);
    EXPECT_EQ(read(page), c.written ? c.new_text : "on disk\n");
    // Re-indexed exactly when written.
    EXPECT_EQ(indexed_hash(page), c.written ? content_hash(c.new_text) : "");
    EXPECT_EQ(index().written_paths().count(path(page)), c.written ? 1u : 0u);
  }
}

// Unlike write_page, the plain commit expects the parent folder to exist and reports an Io error
// otherwise.
TEST_F(PageCommit, CommitCreatesNoFolders) {
  auto commit = commit_page_edit(index(), path("missing/dir/a.md"), "", "x\n", false);
  ASSERT_FALSE(commit.ok());
  EXPECT_EQ(commit.error().kind, WikiErrorKind::Io);
  EXPECT_FALSE(fs::exists(root() / "missing"));
}

TEST_F(PageCommit, WritePageCreatesFoldersAndIndexes) {
  const std::string content = "# Deep\n\ntext ^b-abcdefgh\n";
  ASSERT_TRUE(write_page(index(), "concepts/a/b/deep.md", content).ok());
  EXPECT_EQ(read("concepts/a/b/deep.md"), content);
  auto page = get_page(index(), "concepts/a/b/deep.md");
  ASSERT_TRUE(page.ok()) << page.error().debug();
  EXPECT_EQ(page->content_hash, content_hash(content));
  EXPECT_EQ(page->title, "Deep");
  EXPECT_TRUE(index().written_paths().count(path("concepts/a/b/deep.md")));

  // The extension is matched in any case and the name kept as given.
  ASSERT_TRUE(write_page(index(), "Upper.MD", "x").ok());
  EXPECT_TRUE(fs::exists(path("Upper.MD")));
  EXPECT_EQ(indexed_hash("Upper.MD"), content_hash("x"));

  // Replacing keeps nothing of the old text.
  ASSERT_TRUE(write_page(index(), "concepts/a/b/deep.md", "short").ok());
  // The new text is shorter than the old one, so a write that did not truncate would leave a tail
  // of the old page behind.
  EXPECT_EQ(read("concepts/a/b/deep.md"), "short");
  EXPECT_EQ(indexed_hash("concepts/a/b/deep.md"), content_hash("short"));
}

TEST_F(PageCommit, WritePageRefusesBadPagePaths) {
  struct Case {
    const char* page;
    const char* expected;
  };
  for (const Case& c : {Case{"../out.md", "other: invalid page path: ../out.md"},
                        Case{"/abs.md", "other: invalid page path: /abs.md"},
                        Case{"notes/a.txt", "other: page must be a markdown file: notes/a.txt"}}) {
    auto written = write_page(index(), c.page, "x");
    ASSERT_FALSE(written.ok()) << c.page;
    EXPECT_EQ(written.error().display(), c.expected);
  }
  // The refusal has to come before folders are created, or the rejected notes/a.txt would leave an
  // empty folder.
  EXPECT_FALSE(fs::exists(root() / "notes"));
  EXPECT_FALSE(fs::exists(root().parent_path() / "out.md"));
}

TEST_F(PageCommit, ExpectedHashGuard) {
  const std::string page = "pages/p.md";
  const std::string original = "one\n";
  const std::string hash = content_hash(original);
  std::string upper = hash;
  // The cast to unsigned char is needed because toupper is undefined for negative char values.
  for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  std::string one_off = hash;
  // Turns '0' into '1' and anything else into '0', so the result differs from the real hash
  // whatever stood there.
  one_off[10] = one_off[10] == '0' ? '1' : '0';

  struct Case {
    const char* name;
    std::optional<std::string> expected;
    bool writes;
    std::string trimmed;  // named in the mismatch
  };
  // White space around the expected hash is trimmed, and a hash that is then empty means no guard
  // at all. The comparison is case-sensitive, so the upper-case form is refused.
  const Case cases[] = {
      {"no hash", std::nullopt, true, ""},
      {"empty", "", true, ""},
      {"blank", " \t\n", true, ""},
      {"right", hash, true, ""},
      {"right with white space around", "  " + hash + "\n", true, ""},
      {"upper case", upper, false, upper},
      {"one character off", " " + one_off, false, one_off},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Puts the page back to the original text, since the cases that write leave "two\n" behind and
    // the hash would no longer match.
    ASSERT_TRUE(write_page(index(), page, original).ok());
    std::optional<std::string_view> expected;
    if (c.expected) expected = *c.expected;
    auto outcome = write_page_if_current(index(), page, "two\n", expected);
    // The outcome has two layers: an error when the write could not be tried or failed, and
    // otherwise an optional that is empty after a write and holds both hashes after a mismatch.
    ASSERT_TRUE(outcome.ok()) << outcome.error().debug();
    if (c.writes) {
      EXPECT_FALSE(outcome->has_value());
      EXPECT_EQ(read(page), "two\n");
      EXPECT_EQ(indexed_hash(page), content_hash("two\n"));
    } else {
      ASSERT_TRUE(outcome->has_value());
      EXPECT_EQ((*outcome)->expected, c.trimmed);
      EXPECT_EQ((*outcome)->current, hash);
      EXPECT_EQ(
          content_hash_mismatch_text(page, (*outcome)->expected, (*outcome)->current),
          "content hash mismatch for pages/p.md: expected " + c.trimmed + ", current " + hash);
      EXPECT_EQ(read(page), original);
      EXPECT_EQ(indexed_hash(page), hash);
    }
  }
}

// An edit made outside and not yet indexed is indexed before the guard
// compares, so a caller holding the old hash cannot overwrite it unseen.
TEST_F(PageCommit, GuardSeesOutsideEditsFirst) {
  const std::string page = "pages/p.md";
  ASSERT_TRUE(write_page(index(), page, "one\n").ok());
  const std::string old_hash = content_hash("one\n");
  const std::string outside_hash = content_hash("outside\n");
  write_outside(page, "outside\n");
  // Confirms the index is still behind the disk; otherwise the next call would not show that the
  // guard refreshes it.
  ASSERT_EQ(indexed_hash(page), old_hash);

  auto stale = write_page_if_current(index(), page, "mine\n", old_hash);
  ASSERT_TRUE(stale.ok()) << stale.error().debug();
  ASSERT_TRUE(stale->has_value());
  EXPECT_EQ((*stale)->current, outside_hash);
  EXPECT_EQ(read(page), "outside\n");
  // The refused write still leaves the outside edit indexed, so the caller can retry with the hash
  // it was just given.
  EXPECT_EQ(indexed_hash(page), outside_hash);

  auto fresh = write_page_if_current(index(), page, "mine\n", outside_hash);
  ASSERT_TRUE(fresh.ok());
  EXPECT_FALSE(fresh->has_value());
  EXPECT_EQ(read(page), "mine\n");
}

TEST_F(PageCommit, GuardOnPagesMissingFromIndexOrDisk) {
  // Created outside, never indexed: its file's hash is the current one.
  write_outside("pages/new.md", "new\n");
  auto wrong = write_page_if_current(index(), "pages/new.md", "x", content_hash("other"));
  ASSERT_TRUE(wrong.ok());
  ASSERT_TRUE(wrong->has_value());
  EXPECT_EQ((*wrong)->current, content_hash("new\n"));
  auto right = write_page_if_current(index(), "pages/new.md", "x", content_hash("new\n"));
  ASSERT_TRUE(right.ok());
  EXPECT_FALSE(right->has_value());
  EXPECT_EQ(read("pages/new.md"), "x");

  // Neither indexed nor on disk.
  auto ghost = write_page_if_current(index(), "pages/ghost.md", "x", content_hash(""));
  ASSERT_FALSE(ghost.ok());
  EXPECT_EQ(ghost.error().display(), "page not found: pages/ghost.md");
  EXPECT_FALSE(fs::exists(path("pages/ghost.md")));

  // Indexed, then removed outside: the removal is seen, nothing recreated.
  ASSERT_TRUE(write_page(index(), "pages/gone.md", "g\n").ok());
  fs::remove(path("pages/gone.md"));
  // The hash matches the index row, so only a look at the disk reveals the removal; the stale row
  // is dropped as well.
  auto gone = write_page_if_current(index(), "pages/gone.md", "x", content_hash("g\n"));
  ASSERT_FALSE(gone.ok());
  EXPECT_EQ(gone.error().display(), "page not found: pages/gone.md");
  EXPECT_FALSE(fs::exists(path("pages/gone.md")));
  EXPECT_EQ(indexed_hash("pages/gone.md"), "");
}

// The guard and the write happen under one lock: of several writers that
// hold the same hash, exactly one wins.
TEST_F(PageCommit, ConcurrentGuardedWritesOneWins) {
  const std::string page = "pages/race.md";
  ASSERT_TRUE(write_page(index(), page, "base\n").ok());
  const std::string hash = content_hash("base\n");
  std::atomic<int> written{0}, refused{0}, failed{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < 6; ++i) {
    // The loop counter is captured by value because it changes while the threads run; everything
    // else is shared by reference and outlives them through the joins below.
    threads.emplace_back([&, i] {
      auto outcome =
          write_page_if_current(index(), page, "writer " + std::to_string(i) + "\n", hash);
      if (!outcome.ok()) {
        ++failed;
      } else if (outcome->has_value()) {
        ++refused;
      } else {
        ++written;
      }
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(written.load(), 1);
  // The losers see the winner's hash as the current one, so they get a mismatch and not an error.
  EXPECT_EQ(refused.load(), 5);
  EXPECT_EQ(failed.load(), 0);
  EXPECT_EQ(indexed_hash(page), content_hash(read(page)));
}

TEST_F(PageCommit, WritesThroughLinksOutOfTheRootAreRefused) {
  wiki::testing::ScratchDir outside;
  std::ofstream(outside.path() / "target.md") << "outside\n";
  fs::create_directory_symlink(outside.path(), path("pages/dirlink"));
  fs::create_symlink(outside.path() / "target.md", path("pages/filelink.md"));
  fs::create_symlink(outside.path() / "new.md", path("pages/dangling.md"));
  // Covers a new and an existing file behind a linked folder, a linked file, a link whose target
  // does not exist yet and would be created by the write, and .index at the top and deeper down.
  for (const char* page : {"pages/dirlink/x.md", "pages/dirlink/target.md", "pages/filelink.md",
                           "pages/dangling.md", ".index/x.md", "pages/.index/y.md"}) {
    const std::string refused = std::string("other: invalid page path: ") + page;
    auto plain = write_page(index(), page, "mine\n");
    ASSERT_FALSE(plain.ok()) << page;
    EXPECT_EQ(plain.error().display(), refused);
    // For the links to target.md this is the hash of its real content, so the refusal comes from
    // the path and not from the guard.
    auto guarded = write_page_if_current(index(), page, "mine\n", content_hash("outside\n"));
    ASSERT_FALSE(guarded.ok()) << page;
    EXPECT_EQ(guarded.error().display(), refused);
  }
  EXPECT_EQ(read_file_bytes(outside.path() / "target.md").value(), "outside\n");
  EXPECT_FALSE(fs::exists(outside.path() / "x.md"));
  EXPECT_FALSE(fs::exists(outside.path() / "new.md"));
  EXPECT_FALSE(fs::exists(root() / ".index" / "x.md"));
  EXPECT_EQ(indexed_hash("pages/filelink.md"), "");

  // A link that stays inside the root is written through, as before.
  write("pages/real.md", "real\n");
  fs::create_symlink(path("pages/real.md"), path("pages/alias.md"));
  ASSERT_TRUE(write_page(index(), "pages/alias.md", "through\n").ok());
  EXPECT_EQ(read("pages/real.md"), "through\n");
}

TEST_F(PageCommit, GuardedWriteOnAFifoFailsInsteadOfWaiting) {
  // Opening a FIFO for reading normally blocks until a writer appears, so the guard must check the
  // file type before it reads the page to hash it.
  ASSERT_EQ(::mkfifo(path("pages/pipe.md").c_str(), 0600), 0);
  auto written = write_page_if_current(index(), "pages/pipe.md", "x\n", content_hash(""));
  ASSERT_FALSE(written.ok());
  EXPECT_EQ(written.error().display(), "io error: not a regular file");
}

}  // namespace
}  // namespace wiki
