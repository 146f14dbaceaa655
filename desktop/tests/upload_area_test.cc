// Uploads of `diduraziv serve`: kept under the user's file name in private
// folders of their own, and discarded only from there.
#include "desktop/serve_parts/upload_area.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "support/scratch_dir.h"

namespace wiki {
namespace {

namespace fs = std::filesystem;

unsigned mode_of(const fs::path& p) {
  // The mask drops the file type bits, leaving permissions comparable with values like 0700.
  struct stat st {};
  EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
  return st.st_mode & 0777;
}

std::string text_of(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

TEST(UploadArea, KeepsTheFilesNameInAPrivateFolderOfItsOwn) {
  testing::ScratchDir root;
  const fs::path uploads = root.path() / ".index" / "uploads";
  // The explicit length keeps the bytes after the NUL, which a plain literal would lose. The
  // folders in the name must not steer where the file lands.
  auto first = save_upload(root.path(), "../../elsewhere/field notes.md", std::string("a\0b", 3));
  // The same name again must neither overwrite the first upload nor be renamed.
  auto second = save_upload(root.path(), "field notes.md", "second");
  ASSERT_TRUE(first.ok()) << first.error();
  ASSERT_TRUE(second.ok()) << second.error();
  for (const std::string& kept : {*first, *second}) {
    const fs::path path(kept);
    EXPECT_EQ(path.filename(), "field notes.md");
    // Two levels up is the uploads folder, so the layout is uploads/<own folder>/field notes.md.
    EXPECT_EQ(path.parent_path().parent_path(), uploads);
    EXPECT_EQ(mode_of(path.parent_path()), 0700u);
  }
  EXPECT_NE(*first, *second);
  EXPECT_EQ(mode_of(uploads), 0700u);
  EXPECT_EQ(text_of(*first), std::string("a\0b", 3));

  // Each of these leaves no usable file name once its folders are removed; the last shows that a
  // backslash separates too, leaving "..".
  for (const char* name : {"", ".", "..", "folder/", "a\\.."}) {
    auto refused = save_upload(root.path(), name, "x");
    ASSERT_FALSE(refused.ok()) << name;
    EXPECT_EQ(refused.error(), "upload needs a file name");
  }

  const fs::path page = root.path() / "pages" / "kept.md";
  fs::create_directories(page.parent_path());
  std::ofstream(page) << "# Kept\n";
  // In turn: a page outside the uploads, a file directly in uploads with no folder of its own, a
  // path of the right depth that climbs out through "..", and an upload's folder rather than its
  // file.
  for (const fs::path& other : {page, uploads / "field notes.md", uploads / ".." / "x" / "y",
                                fs::path(*first).parent_path()}) {
    auto refused = discard_upload(root.path(), other.string());
    ASSERT_FALSE(refused.ok()) << other;
    EXPECT_EQ(refused.error(), "not an upload: " + other.string());
  }
  EXPECT_TRUE(fs::exists(page));
  ASSERT_TRUE(discard_upload(root.path(), *first).ok());
  ASSERT_TRUE(discard_upload(root.path(), *second).ok());
  // Empty only if discarding removes each upload's private folder along with the file.
  EXPECT_TRUE(fs::is_empty(uploads));
}

}  // namespace
}  // namespace wiki
