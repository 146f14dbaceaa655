/*
 * Checks that PagePipeline hands out one prepared page per walked file, in walk order, however
 * many workers run and however far they may look ahead. The fixture lays out 150 files whose
 * outcome expected_state() fixes by index, and each test compares next() with it. A file that is
 * gone or unreadable is reported as the state of its own page and does not stop those after it.
 * Destroying a pipeline early must end its workers too.
 */
#include "indexer/page_pipeline.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unordered_map>
#include <vector>

#include "support/scratch_dir.h"
#include "wiki_engine/util/hash.h"

namespace wiki {
namespace {

namespace fs = std::filesystem;
using State = PreparedPage::State;

// What the pipeline should say of file i: every seventh is unchanged (its
// stored hash matches), one is missing, one is a folder, the rest are new.
State expected_state(size_t i) {
  // Neither 40 nor 41 leaves 3 when divided by 7, so these two cases take nothing from the
  // unchanged files 3, 10, 17 and so on.
  if (i == 40) return State::Vanished;
  if (i == 41) return State::Failed;
  return i % 7 == 3 ? State::Unchanged : State::Ready;
}

class PagePipelineTest : public ::testing::Test {
 protected:
  static constexpr size_t kFiles = 150;

  void SetUp() override {
    for (size_t i = 0; i < kFiles; ++i) {
      const std::string id = fmt::format("p{:03}.md", i);
      const std::string text = fmt::format("Page {}\n", i);
      const fs::path path = dir_.path() / id;
      files_.push_back({path, id, std::nullopt});
      // A folder under the page's name cannot be read as a file. The stream below fails to open on
      // it and writes nothing, while its "stale" hash is still stored.
      if (expected_state(i) == State::Failed) fs::create_directory(path);
      // The file stays in files_ but is never created, as if it went away between the walk and the
      // read.
      if (expected_state(i) == State::Vanished) continue;
      std::ofstream(path) << text;
      // A stale hash for the others, so that they read as changed.
      hashes_[id].content_hash =
          expected_state(i) == State::Unchanged ? content_hash(text) : "stale";
    }
  }

  testing::ScratchDir dir_;
  std::vector<WalkedFile> files_;
  StoredPages hashes_;
};

TEST_F(PagePipelineTest, ResultsComeInWalkOrderWhateverTheLimits) {
  // The range runs from a look-ahead of 1, where eight workers share room for one result, to 512,
  // which is more than the 150 files.
  const PipelineLimits cases[] = {{1, 1}, {8, 1}, {8, 2}, {3, 5}, {8, 16}, {2, 40}, {8, 512}};
  for (const PipelineLimits& limits : cases) {
    SCOPED_TRACE(fmt::format("workers {}, look-ahead {}", limits.workers, limits.lookahead));
    PagePipeline pipeline(files_, hashes_, limits);
    for (size_t i = 0; i < kFiles; ++i) {
      const PreparedPage page = pipeline.next();
      ASSERT_EQ(page.state, expected_state(i)) << files_[i].page_id;
      if (page.state == State::Ready) {
        EXPECT_EQ(page.rows.id, files_[i].page_id);
        EXPECT_EQ(page.rows.content_hash, content_hash(fmt::format("Page {}\n", i)));
      }
      if (page.state == State::Failed) {
        EXPECT_EQ(page.error.kind, WikiErrorKind::Io);
      }
    }
  }
}

TEST_F(PagePipelineTest, EndsWithResultsStillUntaken) {
  const PipelineLimits cases[] = {{8, 1}, {8, 3}, {4, 512}};
  // 45 goes past the missing file and the folder at 40 and 41, so the pipeline is also dropped
  // after those results.
  for (const size_t taken : {size_t{0}, size_t{1}, size_t{45}}) {
    for (const PipelineLimits& limits : cases) {
      SCOPED_TRACE(fmt::format("taken {}, workers {}, look-ahead {}", taken, limits.workers,
                               limits.lookahead));
      PagePipeline pipeline(files_, hashes_, limits);
      for (size_t i = 0; i < taken; ++i) EXPECT_EQ(pipeline.next().state, expected_state(i));
      // The destructor stops and joins workers that wait for room or are
      // mid-chunk.
    }
  }
}

TEST(PagePipelineEmptyTest, NoFilesNeedNoWorkers) {
  const std::vector<WalkedFile> files;
  const StoredPages hashes;
  // next() is not called, as there is nothing to take; building and destroying the pipeline must
  // simply return.
  PagePipeline pipeline(files, hashes);
}

}  // namespace
}  // namespace wiki
