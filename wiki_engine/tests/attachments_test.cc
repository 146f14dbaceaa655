// A page's attachments: the reference test, the rewrite of a renamed path,
// the listing's names and order, and what deletion and renaming refuse.
#include "wiki_engine/edit/attachments.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "edit/attachment_refs.h"
#include "support/block_fixture.h"
#include "wiki_engine/records/attachment.h"

namespace wiki {
namespace {

namespace fs = std::filesystem;

// Each row gives a page text, the attachment's relative path and its bare name, and states whether
// the page counts as using the file. A hit on either string is enough, with no check of what
// stands around it. So the test leans towards "referenced": a page that shows data.png also holds
// the text a.png and thereby keeps a.png from being deleted.
TEST(AttachmentRefs, ReferenceTestIsPlainSubstrings) {
  struct Case {
    const char* text;
    const char* relative_path;
    const char* name;
    bool referenced;
  };
  const Case cases[] = {
      {"![](T.assets/x.png)", "T.assets/x.png", "x.png", true},
      {"see x.png in prose", "T.assets/x.png", "x.png", true},
      {"![](T.assets\\x.png)", "T.assets/x.png", "x.png", true},    // through the name
      {"![](T.assets/x.png)", "T.assets\\x.png", "x.png", true},    // "\" read as "/"
      {"![](T.assets/data.png)", "T.assets/a.png", "a.png", true},  // a substring of data.png
      {"![](T.assets/X.PNG)", "T.assets/x.png", "x.png", false},    // case-sensitive
      {"", "T.assets/x.png", "x.png", false},
  };
  for (const Case& c : cases) {
    // EXPECT lets the loop go on after a failing row, and the streamed text tells which row it
    // was.
    EXPECT_EQ(attachment_is_referenced(c.text, c.relative_path, c.name), c.referenced) << c.text;
  }
}

// Unlike the reference test, the rewrite changes page text, so it must see where a path begins and
// ends. A slash or bracket may stand before it, but not a letter, even one of several UTF-8 bytes.
// After it, "#", "?" or a final full stop ends the name, while ".bak", "-old" and "_2" continue
// it. In the last row two paths run together: the first is followed by a letter, the second
// preceded by one, so neither changes.
TEST(AttachmentRefs, RewriteStopsAtFileNameBoundaries) {
  struct Case {
    const char* text;
    const char* rewritten;
  };
  const Case cases[] = {
      {"![](T.assets/a.png)", "![](T.assets/b.png)"},
      {"T.assets/a.png", "T.assets/b.png"},
      {"![[T.assets/a.png]] and <T.assets/a.png>", "![[T.assets/b.png]] and <T.assets/b.png>"},
      {"from the root: pages/T.assets/a.png", "from the root: pages/T.assets/b.png"},
      {"it ends a sentence: T.assets/a.png.", "it ends a sentence: T.assets/b.png."},
      {"T.assets/a.png#frag T.assets/a.png?x", "T.assets/b.png#frag T.assets/b.png?x"},
      {"T.assets/a.png.bak", "T.assets/a.png.bak"},
      {"T.assets/a.png-old T.assets/a.png_2", "T.assets/a.png-old T.assets/a.png_2"},
      {"MyT.assets/a.png", "MyT.assets/a.png"},
      {"\xc3\xa9T.assets/a.png", "\xc3\xa9T.assets/a.png"},  // a letter before it
      {"the bare name a.png stays", "the bare name a.png stays"},
      {"T.assets/a.pngT.assets/a.png", "T.assets/a.pngT.assets/a.png"},
  };
  for (const Case& c : cases) {
    // The old and new path are the same for all rows, so a row whose two texts are equal means
    // that no occurrence may match.
    EXPECT_EQ(rewrite_attachment_path(c.text, "T.assets/a.png", "T.assets/b.png"), c.rewritten)
        << c.text;
  }
}

class Attachments : public testing::BlockFixture {
 protected:
  // Writes the file without indexing it as a page. The default content is one byte, which is where
  // the size 1 in the expected listings comes from.
  void file(const std::string& rel, const std::string& bytes = "x") const { write(rel, bytes); }

  // The listing as "name relative_path size referenced" lines.
  std::vector<std::string> listed(const std::string& page) const {
    auto list = list_attachments(index(), page);
    // ASSERT_TRUE can't be used here, since it returns without a value and this function returns a
    // vector. The failure is recorded, and the check below leaves before the result is
    // dereferenced.
    EXPECT_TRUE(list.ok()) << list.error().display();
    std::vector<std::string> out;
    if (!list.ok()) return out;
    for (const Attachment& a : *list) {
      // Joins the fields into one string so that a whole listing can be compared at once. A
      // five-byte chart.png that the page shows becomes "chart.png 2024-01-01.assets/chart.png 5
      // ref".
      out.push_back(a.name + " " + a.relative_path + " " + std::to_string(a.size_bytes) +
                    (a.referenced ? " ref" : " unref"));
    }
    return out;
  }

  // Folds success and failure into one string, so a table of cases can name the exact message it
  // expects, or "ok".
  std::string delete_error(const std::string& page, const std::string& rel) const {
    auto deleted = delete_attachment(index(), page, rel);
    return deleted.ok() ? "ok" : deleted.error().display();
  }
};

TEST_F(Attachments, ListingNamesAndOrder) {
  // The relative path starts at the page's own folder, not at the wiki root: "daily/" is missing
  // from the expected line.
  page("daily/2024-01-01.md", "![](2024-01-01.assets/chart.png)\n");
  file("daily/2024-01-01.assets/chart.png", "12345");
  EXPECT_EQ(listed("daily/2024-01-01.md"),
            std::vector<std::string>{"chart.png 2024-01-01.assets/chart.png 5 ref"});

  // A.png is referenced through its path and c.png through its bare name alone; both must land in
  // the first group.
  page("pages/Trip.md", "![](Trip.assets/A.png) and c.png\n");
  // The files are created in an order that differs from the expected one, so creation order can't
  // pass for sorting. B.png and b.png have to be two files, so the test needs a file system that
  // tells letter case apart.
  for (const char* name : {"b.png", "c.png", "A.png", "B.png", "d.txt"}) {
    file(std::string("pages/Trip.assets/") + name);
  }
  fs::create_directories(path("pages/Trip.assets/sub"));
  file("pages/Trip.assets/sub/inner.png");
  // A relative link target is resolved from the link's own folder, so this link leads to the real
  // c.png beside it. It is left out even though its target is listed.
  fs::create_symlink("c.png", path("pages/Trip.assets/link.png"));
  // Referenced first; then by name with letters folded, name bytes breaking
  // the tie of B.png and b.png. Folders and links are not attachments.
  EXPECT_EQ(listed("pages/Trip.md"), (std::vector<std::string>{
                                         "A.png Trip.assets/A.png 1 ref",
                                         "c.png Trip.assets/c.png 1 ref",
                                         "B.png Trip.assets/B.png 1 unref",
                                         "b.png Trip.assets/b.png 1 unref",
                                         "d.txt Trip.assets/d.txt 1 unref",
                                     }));
}

TEST_F(Attachments, ListingWithoutFolderOrPageFile) {
  page("pages/Empty.md", "nothing\n");
  // A missing assets folder is an empty listing and not an error; listed() would record a failure
  // if the call did not succeed.
  EXPECT_EQ(listed("pages/Empty.md"), std::vector<std::string>{});
  // No page file: nothing is referenced, the files are still listed.
  file("pages/Gone.assets/a.png");
  EXPECT_EQ(listed("pages/Gone.md"), std::vector<std::string>{"a.png Gone.assets/a.png 1 unref"});
}

TEST_F(Attachments, DeleteRefusals) {
  // One file is mentioned by the page and the others are not. A refusal that concerns free.png
  // therefore comes from the check of the page or path and can't be put down to a reference.
  page("pages/Trip.md", "![](Trip.assets/used.png)\n");
  file("pages/Trip.assets/used.png");
  file("pages/Trip.assets/free.png");
  // This file really exists, so its row below shows that a nested path is refused for its form,
  // not because nothing was found.
  file("pages/Trip.assets/sub/free.png");
  struct Case {
    const char* page;
    const char* rel;
    const char* error;
  };
  // The message tells the checks apart. Parent steps, absolute paths, drive prefixes and nested
  // paths are "invalid"; another page's folder, or the folder with no file name, is "not local to
  // page". The last row names used.png with a backslash: it is still recognised as referenced, and
  // the error repeats the path as the caller spelled it.
  const Case cases[] = {
      {"../Trip.md", "Trip.assets/free.png", "other: invalid page path: ../Trip.md"},
      {"pages/Trip.txt", "Trip.assets/free.png",
       "other: page must be a markdown file: pages/Trip.txt"},
      {"pages/Trip.md", "Trip.assets/../free.png",
       "other: invalid attachment path: Trip.assets/../free.png"},
      {"pages/Trip.md", "/Trip.assets/free.png",
       "other: invalid attachment path: /Trip.assets/free.png"},
      {"pages/Trip.md", "C:Trip.assets/free.png",
       "other: invalid attachment path: C:Trip.assets/free.png"},
      {"pages/Trip.md", "C:\\Trip.assets\\free.png",
       "other: invalid attachment path: C:\\Trip.assets\\free.png"},
      {"pages/Trip.md", "Other.assets/free.png",
       "other: attachment is not local to page: Other.assets/free.png"},
      {"pages/Trip.md", "Trip.assets/", "other: attachment is not local to page: Trip.assets/"},
      {"pages/Trip.md", "Trip.assets/sub/free.png",
       "other: invalid attachment path: Trip.assets/sub/free.png"},
      {"pages/Trip.md", "Trip.assets/used.png",
       "other: attachment is still referenced: Trip.assets/used.png"},
      {"pages/Trip.md", "Trip.assets\\used.png",
       "other: attachment is still referenced: Trip.assets\\used.png"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(delete_error(c.page, c.rel), c.error) << c.rel;
  }
  // The length is given because a construction from the bare literal would stop at the NUL after
  // 16 characters. The full name has 12 for "Trip.assets/", 4 for "free", 1 for the NUL and 4 for
  // ".png", which makes 21.
  const std::string with_nul("Trip.assets/free\0.png", 21);
  EXPECT_EQ(delete_error("pages/Trip.md", with_nul), "other: invalid attachment path: " + with_nul);
  // Runs after all the refusals, so a call that reported an error but removed a file anyway would
  // be caught here.
  for (const char* left : {"used.png", "free.png", "sub/free.png"}) {
    EXPECT_TRUE(fs::exists(path(std::string("pages/Trip.assets/") + left))) << left;
  }
}

TEST_F(Attachments, DeleteRemovesOnlyTheUnreferencedFile) {
  page("pages/Trip.md", "no images\n");
  file("pages/Trip.assets/free.png");
  fs::create_directories(path("pages/Trip.assets/dir.png"));
  EXPECT_EQ(delete_error("pages/Trip.md", "Trip.assets/free.png"), "ok");
  EXPECT_FALSE(fs::exists(path("pages/Trip.assets/free.png")));
  // Deleting a file that no longer exists counts as success, so a repeated request does no harm.
  EXPECT_EQ(delete_error("pages/Trip.md", "Trip.assets/free.png"), "ok") << "already gone";
  // A "." step passes the path check, unlike "..", so the call gets as far as the file system. The
  // expected text is that of EISDIR, number 21 on Linux, which ties this line to that platform.
  EXPECT_EQ(delete_error("pages/Trip.md", "Trip.assets/./dir.png"),
            "io error: Is a directory (os error 21)");
}

TEST_F(Attachments, AssetsFolderLinkedOutOfTheRootIsRefused) {
  testing::ScratchDir outside;
  std::ofstream(outside.path() / "secret.png") << "s";
  page("pages/Trip.md", "text\n");
  fs::create_symlink(outside.path(), path("pages/Trip.assets"));
  page("pages/Root.md", "text\n");
  // The link is resolved from pages/, so ".." leads to the wiki root itself and not beyond it. An
  // assets folder that resolves to the root gets the same refusal as one that lies outside.
  fs::create_symlink("..", path("pages/Root.assets"));
  for (const char* page_id : {"pages/Trip.md", "pages/Root.md"}) {
    // Dropping the three characters of ".md" turns "pages/Trip.md" into "pages/Trip". The error
    // names the folder from the wiki root, whereas attachment paths start at the page's folder, so
    // the stem below also loses the six characters of "pages/".
    const std::string folder = std::string(page_id).substr(0, std::string(page_id).size() - 3);
    const std::string refused = "path outside wiki root: " + folder + ".assets";
    const std::string stem = folder.substr(6);
    auto list = list_attachments(index(), page_id);
    ASSERT_FALSE(list.ok());
    EXPECT_EQ(list.error().display(), refused);
    // For Root.md no secret.png exists at the link's target, and deleting a missing file would
    // otherwise be "ok". The same refusal for both pages shows that the folder is judged before
    // the file is looked for.
    EXPECT_EQ(delete_error(page_id, stem + ".assets/secret.png"), refused);
    auto renamed = rename_attachment(index(), page_id, stem + ".assets/secret.png", "b.png");
    ASSERT_FALSE(renamed.ok());
    EXPECT_EQ(renamed.error().display(), refused);
  }
  // Delete and rename were both tried through the link, so the outside file must still be there
  // under its old name.
  EXPECT_TRUE(fs::exists(outside.path() / "secret.png"));
}

TEST_F(Attachments, RenameRewritesThePageAndReindexesIt) {
  // The three blocks hold the path itself, two near misses (a longer name and the bare name), and
  // the path written with a backslash. The first and last must change, the middle one must not.
  page("pages/Trip.md",
       "![](Trip.assets/a.png) ^b-aaaaaaaa\n\n"
       "keep Trip.assets/a.png.bak and a.png ^b-bbbbbbbb\n\n"
       "old form ![](Trip.assets\\a.png) ^b-cccccccc\n");
  file("pages/Trip.assets/a.png", "img");
  // The caller may also write the old path with a backslash; the returned path uses "/".
  auto renamed = rename_attachment(index(), "pages/Trip.md", "Trip.assets\\a.png", "b.png");
  ASSERT_TRUE(renamed.ok()) << renamed.error().display();
  EXPECT_EQ(renamed->outcome, AttachmentRenameOutcome::Renamed);
  EXPECT_EQ(renamed->new_relative_path, "Trip.assets/b.png");
  EXPECT_EQ(text("pages/Trip.md"),
            "![](Trip.assets/b.png) ^b-aaaaaaaa\n\n"
            "keep Trip.assets/a.png.bak and a.png ^b-bbbbbbbb\n\n"
            "old form ![](Trip.assets/b.png) ^b-cccccccc\n");
  EXPECT_FALSE(fs::exists(path("pages/Trip.assets/a.png")));
  EXPECT_EQ(text("pages/Trip.assets/b.png"), "img");
  // The test never indexes the page again itself, so the new text in the blocks table shows that
  // the rename did so.
  EXPECT_EQ(value("SELECT content FROM blocks WHERE id = 'b-cccccccc'"),
            "old form ![](Trip.assets/b.png)");
}

TEST_F(Attachments, RenameOutcomesThatChangeNoPage) {
  const std::string before = "no mention here\n";
  page("pages/Trip.md", before);
  file("pages/Trip.assets/a.png");
  file("pages/Trip.assets/taken.png");
  fs::create_directories(path("pages/Trip.assets/dir"));
  struct Case {
    const char* rel;
    const char* new_name;
    AttachmentRenameOutcome outcome;
  };
  // These are outcomes of a successful call, not errors. A folder as the source counts as
  // NotFound, while as the new name it blocks the rename just as a file does. Renaming a file to
  // its own name is AlreadyExists too.
  const Case cases[] = {
      {"Trip.assets/missing.png", "x.png", AttachmentRenameOutcome::NotFound},
      {"Trip.assets/dir", "x.png", AttachmentRenameOutcome::NotFound},
      {"Trip.assets/a.png", "taken.png", AttachmentRenameOutcome::AlreadyExists},
      {"Trip.assets/a.png", "a.png", AttachmentRenameOutcome::AlreadyExists},
      {"Trip.assets/a.png", "dir", AttachmentRenameOutcome::AlreadyExists},
  };
  for (const Case& c : cases) {
    auto renamed = rename_attachment(index(), "pages/Trip.md", c.rel, c.new_name);
    ASSERT_TRUE(renamed.ok()) << renamed.error().display();
    EXPECT_EQ(renamed->outcome, c.outcome) << c.rel << " -> " << c.new_name;
  }
  // Equal text could also result from writing the same bytes again, so the modification time is
  // taken before the rename and compared after it.
  const fs::file_time_type written = fs::last_write_time(path("pages/Trip.md"));
  auto renamed = rename_attachment(index(), "pages/Trip.md", "Trip.assets/a.png", "c.png");
  ASSERT_TRUE(renamed.ok());
  EXPECT_EQ(renamed->outcome, AttachmentRenameOutcome::Renamed);
  EXPECT_TRUE(fs::exists(path("pages/Trip.assets/c.png")));
  EXPECT_EQ(text("pages/Trip.md"), before);
  EXPECT_EQ(fs::last_write_time(path("pages/Trip.md")), written) << "the page is not rewritten";

  // Without a page file the file is still renamed.
  file("pages/Gone.assets/a.png");
  renamed = rename_attachment(index(), "pages/Gone.md", "Gone.assets/a.png", "b.png");
  ASSERT_TRUE(renamed.ok());
  EXPECT_TRUE(fs::exists(path("pages/Gone.assets/b.png")));
  // Rewriting references must not bring a page into being when there was none.
  EXPECT_FALSE(fs::exists(path("pages/Gone.md")));

  // The source is c.png, the name left by the rename above. A new name has to be a single path
  // component, so the empty name, both dot names and either kind of slash are refused with an
  // error, not an outcome.
  for (const char* bad : {"", ".", "..", "a/b.png", "a\\b.png"}) {
    auto refused = rename_attachment(index(), "pages/Trip.md", "Trip.assets/c.png", bad);
    ASSERT_FALSE(refused.ok()) << bad;
    EXPECT_EQ(refused.error().display(), "other: invalid attachment name");
  }
}

TEST_F(Attachments, RenameRefusesAFileLinkedOutOfTheRoot) {
  testing::ScratchDir outside;
  std::ofstream(outside.path() / "secret.png") << "s";
  page("pages/Trip.md", "Trip.assets/out.png\n");
  fs::create_directories(path("pages/Trip.assets"));
  // Here the assets folder is real and just the file is a link. That gives the NotFound outcome,
  // whereas a linked folder makes the call fail.
  fs::create_symlink(outside.path() / "secret.png", path("pages/Trip.assets/out.png"));
  auto renamed = rename_attachment(index(), "pages/Trip.md", "Trip.assets/out.png", "in.png");
  ASSERT_TRUE(renamed.ok());
  EXPECT_EQ(renamed->outcome, AttachmentRenameOutcome::NotFound);
  // is_symlink looks at the link without following it, so this proves that the link itself was not
  // renamed.
  EXPECT_TRUE(fs::is_symlink(path("pages/Trip.assets/out.png")));
  EXPECT_EQ(text("pages/Trip.md"), "Trip.assets/out.png\n");
}

}  // namespace
}  // namespace wiki
