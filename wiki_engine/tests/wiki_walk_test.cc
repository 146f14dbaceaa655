#include "indexer/wiki_walk.h"

#include <gtest/gtest.h>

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

TEST(WikiWalkTest, RootThatCannotBeListedIsUnreadable) {
  testing::ScratchDir dir;
  const WikiWalk walk = walk_wiki(dir.path() / "missing");
  EXPECT_TRUE(walk.files.empty());
  EXPECT_EQ(walk.unreadable_folders, std::vector<std::string>{""});
}

}  // namespace
}  // namespace wiki
