// Prepares the page files of a rescan on worker threads: each file is read
// and hashed, and parsed into its rows when its stored hash differs. The
// single writing thread takes the results in walk order. The threads live
// only as long as the pipeline.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "index/page_rows.h"
#include "index/wiki_walk.h"
#include "wiki_engine/wiki_error.h"

namespace wiki {

struct PreparedPage {
  enum class State { Unchanged, Vanished, Ready, Failed };
  State state = State::Unchanged;
  PageRows rows;    // Ready
  WikiError error;  // Failed
};

class PagePipeline {
 public:
  // `stored_hashes` (page id -> content hash) must outlive the pipeline.
  PagePipeline(const std::vector<WalkedFile>& files,
               const std::unordered_map<std::string, std::string>& stored_hashes);
  ~PagePipeline();
  PagePipeline(const PagePipeline&) = delete;
  PagePipeline& operator=(const PagePipeline&) = delete;

  // The result for the next file in walk order; call once per file.
  PreparedPage next();

 private:
  void work();
  PreparedPage prepare(const WalkedFile& file) const;

  const std::vector<WalkedFile>& files_;
  const std::unordered_map<std::string, std::string>& stored_hashes_;
  std::vector<std::optional<PreparedPage>> slots_;
  std::mutex mu_;
  std::condition_variable ready_;  // a slot was filled
  std::condition_variable room_;   // the writer moved on
  size_t claimed_ = 0;
  size_t taken_ = 0;
  bool stopping_ = false;
  std::vector<std::thread> workers_;
};

}  // namespace wiki
