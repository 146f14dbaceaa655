/*
 * Checks the path helpers against tables of cases: validating wiki, page and attachment paths,
 * turning a file into its page id and back, and placing a page's attachment folder. Expected
 * errors are whole display texts, so a reworded message fails here. The roots are invented and no
 * test creates a file. Backslash rows carry no platform switch: both slashes must separate parts
 * everywhere.
 */
#include "wiki_engine/util/paths.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace wiki {
namespace {

// The display text of a failed check, or nullopt when it passed.
std::optional<std::string> error_of(const WikiResult<void>& r) {
  if (r.ok()) return std::nullopt;
  return r.error().display();
}

// A ".." part is refused even where the result would stay inside the wiki: "a/../b" fails although
// it comes down to "b". Only a whole part of two dots counts, so "..." passes. The last row states
// its length, 6, because a plain literal would end at the NUL and test just "a".
TEST(Paths, WikiRelativePathRule) {
  struct Case {
    std::string path;
    bool relative;
  };
  const Case cases[] = {
      {"", true},
      {".", true},
      {"notes/a.md", true},
      {"./notes/a.md", true},
      {"notes/./a.md", true},
      {"a//b", true},
      {"a/", true},
      {"ab:c", true},  // a colon after two letters is part of a name
      {"...", true},   // three dots are a normal name
      {"..", false},
      {"a/../b", false},
      {"a\\..\\b", false},
      {"/a", false},
      {"\\a", false},
      {"C:a", false},  // drive prefix without root
      {"c:\\a", false},
      {"//server/share/a", false},
      {"\\\\?\\C:\\a", false},
      {std::string("a\0b.md", 6), false},
  };
  for (const Case& c : cases) EXPECT_EQ(is_wiki_relative_path(c.path), c.relative) << c.path;
}

// The path is checked before the extension, so "a/../b.md" is an invalid path despite its ending,
// and an empty path fails only the second check. The extension follows the last dot of the last
// name, in any case: "a..md" passes, while ".md" is a name without one.
TEST(Paths, PagePathRule) {
  const std::string invalid = "other: invalid page path: ";
  const std::string not_md = "other: page must be a markdown file: ";
  struct Case {
    std::string path;
    std::optional<std::string> error;
  };
  const Case cases[] = {
      {"", not_md},
      {"notes\\a.MD", std::nullopt},
      {"./notes/a.md", std::nullopt},
      {"a//b.md", std::nullopt},
      {"a.md/", std::nullopt},
      {"a..md", std::nullopt},
      {"ab:c.md", std::nullopt},
      {"concepts/x.Md", std::nullopt},
      {"/a.md", invalid + "/a.md"},
      {"\\a.md", invalid + "\\a.md"},
      {"C:a.md", invalid + "C:a.md"},
      {"C:\\a.md", invalid + "C:\\a.md"},
      {"\\\\server\\share\\a.md", invalid + "\\\\server\\share\\a.md"},
      {"a/../b.md", invalid + "a/../b.md"},
      {std::string("a\0.md", 5), invalid + std::string("a\0.md", 5)},
      {".md", not_md + ".md"},
      {"a.markdown", not_md + "a.markdown"},
      {"a.md.txt", not_md + "a.md.txt"},
      {"a.", not_md + "a."},
      {"notes", not_md + "notes"},
      {"notes/.", not_md + "notes/."},  // "." after a name is ignored: file name "notes"
  };
  for (const Case& c : cases) EXPECT_EQ(error_of(validate_page_path(c.path)), c.error) << c.path;
}

// The attachment is relative to the page's own folder, so "concepts/" is absent from it. Its first
// part must match the page's file name with only the last extension replaced: "foo.bar.md" gives
// "foo.bar.assets", not "foo.assets". Something must follow that folder, and a leading "./" is not
// skipped as it is for pages.
TEST(Paths, AttachmentPathRule) {
  const std::string page = "concepts/foo.bar.md";
  const std::string not_local = "other: attachment is not local to page: ";
  struct Case {
    std::string attachment;
    std::optional<std::string> error;
  };
  const Case cases[] = {
      {"foo.bar.assets/img.png", std::nullopt},
      {"foo.bar.assets\\img.png", std::nullopt},
      {"foo.bar.assets/sub/img.png", std::nullopt},
      {"Foo.bar.assets/img.png", not_local + "Foo.bar.assets/img.png"},
      {"./foo.bar.assets/img.png", not_local + "./foo.bar.assets/img.png"},
      {"foo.bar.assets/", not_local + "foo.bar.assets/"},
      {"foo.bar.assets\\", not_local + "foo.bar.assets\\"},
      {"foo.bar.assets", not_local + "foo.bar.assets"},
      {"foo.bar.assets/.", not_local + "foo.bar.assets/."},  // the folder itself
      {"foo.bar.assetsx/img.png", not_local + "foo.bar.assetsx/img.png"},
      {"foo.assets/img.png", not_local + "foo.assets/img.png"},
      {"../foo.bar.assets/x.png", "other: invalid attachment path: ../foo.bar.assets/x.png"},
      {"/foo.bar.assets/x.png", "other: invalid attachment path: /foo.bar.assets/x.png"},
      {std::string("foo.bar.assets/a\0.png", 21),
       "other: invalid attachment path: " + std::string("foo.bar.assets/a\0.png", 21)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(error_of(validate_attachment_path(page, c.attachment)), c.error) << c.attachment;
  }
}

// The first pair is wrong on both sides and must report the page; in the second, the attachment
// would fit "a.md".
TEST(Paths, AttachmentRuleChecksThePageFirst) {
  EXPECT_EQ(error_of(validate_attachment_path("a.txt", "../x")),
            "other: page must be a markdown file: a.txt");
  EXPECT_EQ(error_of(validate_attachment_path("/a.md", "a.assets/x.png")),
            "other: invalid page path: /a.md");
  EXPECT_EQ(error_of(validate_attachment_path("notes\\a.md", "a.assets/x.png")), std::nullopt);
}

// Root and path are compared part by part, and the rest is joined with forward slashes. Empty and
// "." parts drop out: "//notes/./x/a.md" below the root gives "notes/x/a.md". The root itself
// yields an empty id, not an error.
TEST(Paths, PageIdFromPath) {
  struct Case {
    std::string root;
    std::string path;
    std::optional<std::string> id;  // nullopt: OutsideRoot
  };
  const Case cases[] = {
      {"/w/wiki", "/w/wiki/concepts/a.md", "concepts/a.md"},
      {"/w/wiki/", "/w/wiki/a.md", "a.md"},
      {"/w/wiki", "/w/wiki", ""},
      {"/w/wiki", "/w/wiki//notes/./x/a.md", "notes/x/a.md"},
      {"/w/wiki", "/w/wiki\\notes\\a.md", "notes/a.md"},
      {"wiki", "wiki/a.md", "a.md"},
      {"C:\\w", "c:/w/a.md", "a.md"},  // drive letter in any case
      {"/w/wiki", "/w/other/a.md", std::nullopt},
      {"/w/wiki", "/w/Wiki/a.md", std::nullopt},
      {"/w/wiki", "/w/wikix/a.md", std::nullopt},  // parts, not a text prefix
      {"/w/wiki", "w/wiki/a.md", std::nullopt},
      {"/w/wiki", "/w", std::nullopt},
  };
  for (const Case& c : cases) {
    const WikiResult<std::string> r = page_id_from_path(c.root, c.path);
    if (c.id) {
      // ASSERT ends the test before *r could read a missing value.
      ASSERT_TRUE(r.ok()) << c.path << ": " << r.error().display();
      EXPECT_EQ(*r, *c.id) << c.path;
    } else {
      ASSERT_FALSE(r.ok()) << c.path;
      EXPECT_EQ(r.error().kind, WikiErrorKind::OutsideRoot);
      EXPECT_EQ(r.error().display(), "path outside wiki root: " + c.path);
    }
  }
}

// The byte FF never occurs in UTF-8, so it becomes U+FFFD, encoded as EF BF BD; the id then no
// longer spells the name on disk.
TEST(Paths, PageIdOfUndecodableNameIsLossy) {
  const WikiResult<std::string> r = page_id_from_path("/w", "/w/a\xFF.md");
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(*r, "a\xEF\xBF\xBD.md");
}

TEST(Paths, WikiFilePathUsesSlashesOnly) {
  const std::filesystem::path root = "/tmp/wiki";
  struct Case {
    std::string rel;
    std::string file;
  };
  const Case cases[] = {
      {"a\\b.md", "/tmp/wiki/a/b.md"},
      {"notes/a.md", "/tmp/wiki/notes/a.md"},
      {"./notes//a.md/", "/tmp/wiki/notes/a.md"},
      {"foo.assets\\sub\\x.png", "/tmp/wiki/foo.assets/sub/x.png"},
      {"", "/tmp/wiki"},
  };
  // Comparing native() text is stricter than comparing paths, where "a//b" equals "a/b". It also
  // catches a trailing slash after the root when rel is empty.
  for (const Case& c : cases) EXPECT_EQ(wiki_file_path(root, c.rel).native(), c.file) << c.rel;
  // The file found on disk maps back to the page id of the written path.
  EXPECT_EQ(*page_id_from_path(root, wiki_file_path(root, "notes\\a.md")), "notes/a.md");
}

// Only the last extension is replaced, so "v1.2.md" gives "v1.2.assets". A name like ".md" has no
// extension and is kept whole. An empty or undecodable name falls back to "page.assets".
TEST(Paths, PageAssetsDirSitsBesideThePageFile) {
  const std::filesystem::path root = "/tmp/wiki";
  struct Case {
    std::string page_id;
    std::string dir;
  };
  const Case cases[] = {
      {"note.md", "/tmp/wiki/note.assets"},
      {"concepts/graph-theory.md", "/tmp/wiki/concepts/graph-theory.assets"},
      {"daily\\2024-01-01.md", "/tmp/wiki/daily/2024-01-01.assets"},
      {"a/v1.2.md", "/tmp/wiki/a/v1.2.assets"},
      {"a/.md", "/tmp/wiki/a/.md.assets"},
      {"a/\xFF.md", "/tmp/wiki/a/page.assets"},
      {"", "/tmp/wiki/page.assets"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(page_assets_dir(root, c.page_id).native(), c.dir) << c.page_id;
}

}  // namespace
}  // namespace wiki
