#include "indexer/page_pipeline.h"

#include <algorithm>

#include "wiki_engine/util/clock.h"

namespace wiki {
namespace {

// Files a worker claims at once: enough to make locking and waking rare,
// few enough that the writer never waits long for the first of them.
constexpr size_t kChunk = 16;

size_t default_workers() {
  const unsigned cores = std::thread::hardware_concurrency();
  // One core stays with the writer.
  return std::clamp<size_t>(cores > 1 ? cores - 1 : 1, 1, 7);
}

}  // namespace

PagePipeline::PagePipeline(const std::vector<WalkedFile>& files, const StoredPages& stored,
                           PipelineLimits limits)
    : files_(files),
      stored_(stored),
      lookahead_(std::max<size_t>(limits.lookahead, 1)),
      chunk_(std::min(kChunk, lookahead_)),
      slots_(std::min(lookahead_, files.size())) {
  const size_t chunks = (files.size() + chunk_ - 1) / chunk_;
  const size_t count = std::min(limits.workers ? limits.workers : default_workers(), chunks);
  for (size_t i = 0; i < count; ++i) workers_.emplace_back([this] { work(); });
}

PagePipeline::~PagePipeline() {
  {
    std::lock_guard lock(mu_);
    stopping_ = true;
  }
  room_.notify_all();
  for (std::thread& t : workers_) t.join();
}

// Parsed pages wait for the writer; bounding how far the workers run ahead
// bounds the memory they hold. A worker waits for room for a whole chunk,
// so that it is woken once per chunk, not once per page taken.
bool PagePipeline::can_claim() const {
  const size_t left = files_.size() - claimed_;
  return left > 0 && taken_ + lookahead_ - claimed_ >= std::min(chunk_, left);
}

void PagePipeline::work() {
  std::vector<PreparedPage> done;
  done.reserve(chunk_);
  std::vector<PageRows> spent;
  std::unique_lock lock(mu_);
  for (;;) {
    // With every file claimed, workers wait here for the end.
    while (!stopping_ && !can_claim()) {
      ++idle_workers_;
      room_.wait(lock);
      --idle_workers_;
    }
    if (stopping_) return;
    const size_t begin = claimed_;
    const size_t end = std::min(begin + chunk_, files_.size());
    claimed_ = end;
    if (idle_workers_ > 0 && can_claim()) room_.notify_one();
    spent.swap(spent_);
    lock.unlock();

    spent.clear();
    for (size_t i = begin; i < end; ++i) done.push_back(prepare(files_[i]));

    lock.lock();
    for (size_t i = begin; i < end; ++i) slot(i) = std::move(done[i - begin]);
    done.clear();
    if (writer_waiting_ && begin <= taken_ && taken_ < end) ready_.notify_one();
  }
}

PreparedPage PagePipeline::next() {
  std::unique_lock lock(mu_);
  std::optional<PreparedPage>& current = slot(taken_);
  if (!current) {
    writer_waiting_ = true;
    ready_.wait(lock, [&] { return current.has_value(); });
    writer_waiting_ = false;
  }
  PreparedPage page = std::move(*current);
  current.reset();
  const bool could_claim = can_claim();
  ++taken_;
  if (idle_workers_ > 0 && !could_claim && can_claim()) room_.notify_one();
  return page;
}

void PagePipeline::recycle(PageRows rows) {
  std::lock_guard lock(mu_);
  spent_.push_back(std::move(rows));
}

PreparedPage PagePipeline::prepare(const WalkedFile& file) const {
  PreparedPage page;
  auto stored = stored_.find(file.page_id);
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
  if (stored != stored_.end() && stored->second.content_hash == bytes.content_hash) {
    page.state = PreparedPage::State::Unchanged;
    if (stored->second.stamp != bytes.stamp) page.restamp = bytes.stamp;
    return page;
  }
  page.state = PreparedPage::State::Ready;
  page.rows = build_page_rows(file.path, file.page_id, bytes, now_unix_seconds());
  return page;
}

}  // namespace wiki
