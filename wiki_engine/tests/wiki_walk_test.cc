#include "indexer/wiki_walk.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/scratch_dir.h"

namespace wiki {
namespace {

namespace fs = std::filesystem;

TEST(WikiWalkTest, PagesInNameByteOrderWithTheirIds) {
  testing::ScratchDir dir;
  const char* created[] = {
      "b.md",        "a.md",          "A.md",          "a/z.md",   "\xC3\xA9.md",
      "n.MD",        "x\\y.md",       "..md",          ".md",      "a.md.txt",
      ".index/i.md", "s/.index/j.md", "bad\xFF/in.md", "c\xFF.md", "bad\xFF/x.txt",
  };
  for (const char* rel : created) {
    fs::create_directories((dir.path() / rel).parent_path());
    std::ofstream(dir.path() / rel) << "text\n";
  }
  struct Page {
    const char* file;
    const char* id;
  } expected[] = {
      {"..md", "..md"}, {"A.md", "A.md"}, {"a/z.md", "a/z.md"},           {"a.md", "a.md"},
      {"b.md", "b.md"}, {"n.MD", "n.MD"}, {"\xC3\xA9.md", "\xC3\xA9.md"},
  };
  const WikiWalk walk = walk_wiki(dir.path());
  ASSERT_EQ(walk.files.size(), std::size(expected));
  for (size_t i = 0; i < walk.files.size(); ++i) {
    EXPECT_EQ(walk.files[i].path, dir.path() / expected[i].file) << i;
    EXPECT_EQ(walk.files[i].page_id, expected[i].id) << i;
  }
  // The page below a folder whose name is not UTF-8, the file whose own
  // name is not, and the file whose name holds a backslash: its page id
  // "x/y.md" would name another file.
  EXPECT_EQ(walk.bad_names, 3u);
  EXPECT_TRUE(walk.unreadable_folders.empty());
}

// The walk's stat of each page is what a sync compares with the stored
// stamp; a large folder has its files stat'ed on several threads.
TEST(WikiWalkTest, EveryPageComesWithTheStampOfItsFile) {
  testing::ScratchDir dir;
  fs::create_directories(dir.path() / "big");
  fs::create_directories(dir.path() / "small");
  for (int i = 0; i < 1500; ++i) {
    std::ofstream(dir.path() / "big" / (std::to_string(i) + ".md")) << std::string(i, 'x');
  }
  std::ofstream(dir.path() / "small" / "a.md") << "text\n";
  fs::create_symlink(dir.path() / "small" / "a.md", dir.path() / "small" / "link.md");

  const WikiWalk walk = walk_wiki(dir.path());
  ASSERT_EQ(walk.files.size(), 1502u);
  for (const WalkedFile& file : walk.files) {
    struct stat st {};
    ASSERT_EQ(::stat(file.path.c_str(), &st), 0) << file.page_id;
    ASSERT_TRUE(file.seen.has_value()) << file.page_id;
    const FileStamp expected = stamp_of(st, 0);
    EXPECT_EQ(file.seen->size, expected.size) << file.page_id;
    EXPECT_EQ(file.seen->mtime_ns, expected.mtime_ns) << file.page_id;
    EXPECT_EQ(file.seen->inode, expected.inode) << file.page_id;
  }
}

TEST(WikiWalkTest, RootThatCannotBeListedIsUnreadable) {
  testing::ScratchDir dir;
  const WikiWalk walk = walk_wiki(dir.path() / "missing");
  EXPECT_TRUE(walk.files.empty());
  EXPECT_EQ(walk.unreadable_folders, std::vector<std::string>{""});
}

}  // namespace
}  // namespace wiki
