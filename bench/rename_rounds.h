// The renames a benchmark times: one page renamed away and back, so that
// every round starts from the same wiki.
#pragma once

#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "bench_checks.h"
#include "wiki_engine/edit/page_rename.h"
#include "wiki_engine/records/edit_results.h"

namespace wiki::bench {

struct RenameRounds {
  std::vector<double> seconds;  // one per rename, in the order they ran
  uint64_t links = 0;           // the links the last rename rewrote
};

// The name no page of a synthetic wiki uses, that the renames go to.
inline constexpr char kRenamedPage[] = "pages/Renamed Topic.md";

// Renames `page` to kRenamedPage and back, `rounds` renames in all
// (an odd count leaves the page renamed). `after_each` runs after every
// rename, outside its time: a reference timed there meets the machine as
// the rounds do. Each rename, and `after_each`, starts from a quiet index
// and file system: what the last one left to the index's threads (the copy
// of the log, the freeing of replaced files) done, and what it left to the
// file system (the blocks it freed, given back to the disk at the journal's
// next commit) on disk. Otherwise each would pay for the one before.
inline RenameRounds rename_back_and_forth(
    const WikiIndex& index, const std::string& page, int rounds,
    const std::function<void()>& after_each = [] {}) {
  const auto settle = [&] {
    index.wait_for_log_copy();
    index.wait_for_freed_files();
    ::sync();
  };
  RenameRounds result;
  std::string from = page;
  std::string to = kRenamedPage;
  for (int i = 0; i < rounds; ++i) {
    settle();
    const auto start = std::chrono::steady_clock::now();
    const RenamePageResult renamed = checked(rename_page(index, from, to), "rename");
    result.seconds.push_back(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    result.links = renamed.rewritten_refs;
    std::swap(from, to);
    settle();
    after_each();
  }
  return result;
}

}  // namespace wiki::bench
