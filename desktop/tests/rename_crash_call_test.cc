// A rename killed at each of its steps (a real `diduraziv call`, stopped by
// SIGKILL where DIDURAZIV_RENAME_KILL_AT says) leaves a wiki that the next
// start brings to one whole state: the page under one of its two names on
// disk and in the index, every link to it live, no staged file left over.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/process.h"
#include "support/scratch_dir.h"
#include "wiki_engine/json/value.h"

namespace wiki {
namespace {

namespace fs = std::filesystem;
using testing::Finished;
using testing::ScratchDir;

struct Page {
  const char* id;
  const char* text;
};

// The page renamed (with its attachments folder and a link to itself), and
// three pages linking to it in the spellings a link can take.
const Page kWiki[] = {
    {"concepts/Foo.md",
     "# Foo ^b-aaaaaaaa\n\n![i](Foo.assets/i.png) [[Foo#^b-aaaaaaaa]] ^b-bbbbbbbb\n"},
    {"pages/a.md", "[[Foo]] here ^b-cccccccc\n"},
    {"daily/2024-01-01.md", "[[concepts/Foo#Intro]] ^b-dddddddd\n"},
    {"sources/s.md", "[[concepts/Foo.md]] ^b-eeeeeeee\n"},
};
// The texts once the rename is through.
const Page kRenamed[] = {
    {"pages/Bar.md",
     "# Foo ^b-aaaaaaaa\n\n![i](Bar.assets/i.png) [[pages/Bar#^b-aaaaaaaa]] ^b-bbbbbbbb\n"},
    {"pages/a.md", "[[pages/Bar]] here ^b-cccccccc\n"},
    {"daily/2024-01-01.md", "[[pages/Bar#Intro]] ^b-dddddddd\n"},
    {"sources/s.md", "[[pages/Bar]] ^b-eeeeeeee\n"},
};

Finished call(const fs::path& root, const std::string& command, const std::string& args = "") {
  std::vector<std::string> argv = {DIDURAZIV_EXE, "call", "--root", root.string(), command};
  if (!args.empty()) argv.push_back(args);
  return testing::run_to_end(argv);
}

std::string read(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Every file below the root but the index folder and the empty page folders.
std::vector<std::string> files_on_disk(const fs::path& root) {
  std::vector<std::string> out;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator();
       ++it) {
    if (it->path().filename() == ".index") {
      it.disable_recursion_pending();
      continue;
    }
    if (it->is_regular_file()) out.push_back(it->path().lexically_relative(root).string());
  }
  std::sort(out.begin(), out.end());
  return out;
}

std::vector<std::string> indexed_pages(const fs::path& root) {
  Finished listed = call(root, "wiki_list_pages");
  EXPECT_EQ(listed.exit_code, 0) << listed.err;
  std::vector<std::string> out;
  for (const JsonValue& page : JsonValue::parse(listed.out)) {
    out.push_back(page["id"].get<std::string>());
  }
  std::sort(out.begin(), out.end());
  return out;
}

// The wiki as one of the two whole states has it: its texts, attachments
// and index.
void expect_whole(const fs::path& root, const Page (&pages)[4], const std::string& assets) {
  std::vector<std::string> ids;
  for (const Page& page : pages) {
    EXPECT_EQ(read(root / page.id), page.text) << page.id;
    ids.push_back(page.id);
  }
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ(indexed_pages(root), ids);
  std::vector<std::string> files = ids;
  files.push_back(assets);
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files_on_disk(root), files);
}

TEST(RenameCrashCall, KilledAtAnyStepTheNextStartFinishesOrUndoesTheWholeRename) {
  bool went_through = false;
  int killed = 0;
  for (int step = 1; step < 20 && !went_through; ++step) {
    SCOPED_TRACE("killed at step " + std::to_string(step));
    ScratchDir dir;
    const fs::path root = dir.path();
    for (const Page& page : kWiki) {
      fs::create_directories((root / page.id).parent_path());
      std::ofstream(root / page.id, std::ios::binary) << page.text;
    }
    fs::create_directories(root / "concepts/Foo.assets");
    std::ofstream(root / "concepts/Foo.assets/i.png") << "png";
    ASSERT_EQ(call(root, "wiki_dead_refs").out, "[]\n");

    ::setenv("DIDURAZIV_RENAME_KILL_AT", std::to_string(step).c_str(), 1);
    Finished renamed =
        call(root, "wiki_rename_page", R"({"from":"concepts/Foo.md","to":"pages/Bar.md"})");
    ::unsetenv("DIDURAZIV_RENAME_KILL_AT");
    went_through = renamed.exit_code == 0;
    if (!went_through) {
      EXPECT_EQ(renamed.exit_code, -1) << "killed, not failed: " << renamed.err;
      killed += 1;
    }

    // The next start: its sync finishes or leaves the rename before anything reads.
    EXPECT_EQ(call(root, "wiki_dead_refs").out, "[]\n");
    if (fs::exists(root / "pages/Bar.md")) {
      expect_whole(root, kRenamed, "pages/Bar.assets/i.png");
    } else {
      expect_whole(root, kWiki, "concepts/Foo.assets/i.png");
    }
    // The old texts the moves kept aside are freed by the time it closes.
    const fs::path aside = root / ".index/replaced";
    EXPECT_TRUE(!fs::exists(aside) || fs::is_empty(aside));
  }
  EXPECT_TRUE(went_through) << "the rename has more steps than the test tries";
  // Staged, committed, then one step per move: the page, its folder, its
  // new text and the three linking pages.
  EXPECT_EQ(killed, 8);
}

}  // namespace
}  // namespace wiki
