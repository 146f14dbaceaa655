/*
 * Worker threads claim file indexes in ascending order, prepare each page without holding the
 * lock, and store it in the slot of the same index. The consumer empties the slots strictly in
 * order, so results arrive in walk order however the workers finish. One mutex guards the slots,
 * both counters and the stop flag.
 */
#include "index/page_pipeline.h"

#include <algorithm>

#include "wiki_engine/util/clock.h"

namespace wiki {
namespace {

// Parsed pages wait for the writer; bounding how far the workers run ahead
// bounds the memory they hold.
constexpr size_t kLookahead = 512;

size_t worker_count() {
  const unsigned cores = std::thread::hardware_concurrency();
  // One core stays with the writer.
  return std::clamp<size_t>(cores > 1 ? cores - 1 : 1, 1, 7);
}

}  // namespace

PagePipeline::PagePipeline(const std::vector<WalkedFile>& files,
                           const std::unordered_map<std::string, std::string>& stored_hashes)
    : files_(files), stored_hashes_(stored_hashes), slots_(files.size()) {
  const size_t count = std::min(worker_count(), files.size());
  for (size_t i = 0; i < count; ++i) workers_.emplace_back([this] { work(); });
}

PagePipeline::~PagePipeline() {
  {
    std::lock_guard lock(mu_);
    // Set under the lock so that a worker between testing its condition and going to sleep can't
    // miss the wake-up. A worker already preparing a page finishes it before the join returns.
    stopping_ = true;
  }
  room_.notify_all();
  for (std::thread& t : workers_) t.join();
}

void PagePipeline::work() {
  for (;;) {
    size_t index;
    {
      std::unique_lock lock(mu_);
      room_.wait(lock, [&] {
        // With taken_ at 0, indexes 0 to 511 can be claimed; index 512 has to wait for the first
        // next().
        return stopping_ || claimed_ >= files_.size() || claimed_ < taken_ + kLookahead;
      });
      if (stopping_ || claimed_ >= files_.size()) return;
      index = claimed_++;
    }
    PreparedPage page = prepare(files_[index]);
    {
      std::lock_guard lock(mu_);
      slots_[index] = std::move(page);
    }
    ready_.notify_all();
  }
}

PreparedPage PagePipeline::next() {
  std::unique_lock lock(mu_);
  // Waits for this exact slot even when later ones are filled. Past the last file there is no slot
  // to wait on, so calls must not outnumber the files.
  ready_.wait(lock, [&] { return slots_[taken_].has_value(); });
  PreparedPage page = std::move(*slots_[taken_]);
  slots_[taken_].reset();
  ++taken_;
  lock.unlock();
  // One slot came free, so one worker can go on.
  room_.notify_one();
  return page;
}

PreparedPage PagePipeline::prepare(const WalkedFile& file) const {
  PreparedPage page;
  auto read = read_page_file(file.path);
  if (!read.ok()) {
    page.state = PreparedPage::State::Failed;
    page.error = std::move(read).error();
    return page;
  }
  if (!read->has_value()) {
    page.state = PreparedPage::State::Vanished;
    return page;
  }
  const PageFile& bytes = **read;
  auto stored = stored_hashes_.find(file.page_id);
  // Tested before parsing, so an unchanged file costs only its read and hash. With an empty hash
  // map every readable file becomes Ready.
  if (stored != stored_hashes_.end() && stored->second == bytes.content_hash) {
    page.state = PreparedPage::State::Unchanged;
    return page;
  }
  page.state = PreparedPage::State::Ready;
  page.rows = build_page_rows(file.path, file.page_id, bytes, now_unix_seconds());
  return page;
}

}  // namespace wiki
