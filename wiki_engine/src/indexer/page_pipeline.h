// Prepares the page files of a rescan on worker threads: each is read and
// hashed, and parsed into its rows when its stored hash differs. The
// single writing thread takes the results in walk order, and may hand the
// rows it is done with back, to be freed by a worker instead of by itself.
// The threads live only as long as the pipeline.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "indexer/page_rows.h"
#include "indexer/wiki_walk.h"
#include "wiki_engine/wiki_error.h"

namespace wiki {

// A page as the index held it when the rescan began.
struct StoredPage {
  std::string content_hash;
  std::optional<FileStamp> stamp;  // none: written before stamps were kept
};
using StoredPages = std::unordered_map<std::string, StoredPage>;

struct PreparedPage {
  enum class State { Unchanged, Vanished, Ready, Failed };
  State state = State::Unchanged;
  PageRows rows;    // Ready
  WikiError error;  // Failed
  // Unchanged, but read to find out: the stamp to keep from now on.
  std::optional<FileStamp> restamp;
};

struct PipelineLimits {
  size_t workers = 0;      // 0: one per core, less the writer's
  size_t lookahead = 512;  // results prepared but not yet taken, at most
};

class PagePipeline {
 public:
  // `files` and `stored` must outlive the pipeline.
  PagePipeline(const std::vector<WalkedFile>& files, const StoredPages& stored,
               PipelineLimits limits = {});
  ~PagePipeline();
  PagePipeline(const PagePipeline&) = delete;
  PagePipeline& operator=(const PagePipeline&) = delete;

  // The result for the next file in walk order; call once per file.
  PreparedPage next();

  // Rows the writer no longer needs. Freeing a parsed page is thousands of
  // small frees of memory the workers allocated; a worker does it when it
  // next claims files, off the writer's time.
  void recycle(PageRows rows);

 private:
  void work();
  PreparedPage prepare(const WalkedFile& file) const;

  // Under mu_.
  std::optional<PreparedPage>& slot(size_t index) { return slots_[index % slots_.size()]; }
  bool can_claim() const;

  const std::vector<WalkedFile>& files_;
  const StoredPages& stored_;
  const size_t lookahead_;
  const size_t chunk_;
  // A ring of results, no more than the look-ahead: file i goes to slot
  // i % size.
  std::vector<std::optional<PreparedPage>> slots_;

  std::mutex mu_;
  std::condition_variable ready_;  // the slot the writer waits for was filled
  std::condition_variable room_;   // a worker can claim a chunk
  size_t claimed_ = 0;             // files below this index were claimed
  size_t taken_ = 0;               // files below this index were taken
  size_t idle_workers_ = 0;        // workers waiting on `room_`
  std::vector<PageRows> spent_;    // recycled, not yet freed
  bool writer_waiting_ = false;
  bool stopping_ = false;
  std::vector<std::thread> workers_;
};

}  // namespace wiki
