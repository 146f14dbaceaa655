// health_bench: the health report and the wiki's counts on the synthetic
// wiki of 10,000 pages (about 100,000 blocks), after its first sync. Each
// figure is the median of several rounds on the warm index, beside its
// target; the report's finders are shown one by one as well, with what they
// found, so that a slow report shows which part is slow.
#include <fmt/format.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "bench_sizes.h"
#include "synthetic_wiki.h"
#include "wiki_engine/handle/sync_index.h"
#include "wiki_engine/health/ambiguous_links.h"
#include "wiki_engine/health/duplicate_anchors.h"
#include "wiki_engine/health/health_findings.h"
#include "wiki_engine/health/health_report.h"
#include "wiki_engine/indexer/open_index.h"
#include "wiki_engine/query/review_queue.h"
#include "wiki_engine/query/wiki_stats.h"
#include "wiki_engine/records/block.h"
#include "wiki_engine/records/health.h"
#include "wiki_engine/records/page.h"
#include "wiki_engine/records/reindex_report.h"
#include "wiki_engine/records/wiki_stats.h"
#include "wiki_engine/store/engine.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// The median of `rounds` runs of `f`, in seconds; `f` gives the number of
// findings it returned, or -1 after printing its failure.
template <typename F>
double median_seconds(int rounds, F&& f, long& found) {
  // Needs at least one round, since the middle element is read at the end.
  std::vector<double> times;
  for (int i = 0; i < rounds; ++i) {
    const auto start = Clock::now();
    // Each round overwrites the count, so the caller sees that of the last one.
    found = f();
    times.push_back(std::chrono::duration<double>(Clock::now() - start).count());
    // The failing call has already printed its reason, so nothing is added before exiting.
    if (found < 0) std::exit(1);
  }
  // Only the middle element has to be in its sorted place: index 2 of 5 rounds, index 10 of 21. An
  // even number of rounds would give the upper of the two middle times.
  std::nth_element(times.begin(), times.begin() + rounds / 2, times.end());
  return times[rounds / 2];
}

// The caller works out `count` before this call, even for a failed result, so it must not read the
// value without checking ok() first.
template <typename T>
long count_or_fail(const wiki::WikiResult<T>& result, const char* what, long count) {
  if (result.ok()) return count;
  std::fprintf(stderr, "%s failed: %s\n", what, result.error().display().c_str());
  return -1;
}

// The check comes before the size is read because a failed result has no vector to ask; the 0
// passed instead is dropped and -1 returned.
template <typename T>
long size_or_fail(const wiki::WikiResult<std::vector<T>>& result, const char* what) {
  return count_or_fail(result, what, result.ok() ? static_cast<long>(result->size()) : 0);
}

void print_header() {
  std::printf("%7s  %-28s %9s %10s %10s %8s\n", "pages", "figure", "seconds", "target", "found",
              "rounds");
}

// A target of 0 means the figure has none, and its column stays blank.
void print_row(int pages, const char* what, double seconds, double target, long found, int rounds) {
  const std::string limit = target > 0 ? fmt::format("{:.3f}", target) : std::string();
  std::printf("%7d  %-28s %9.4f %10s %10ld %8d\n", pages, what, seconds, limit.c_str(), found,
              rounds);
  // Shows each row as soon as it is measured, even when the output goes to a pipe or a file.
  std::fflush(stdout);
}

// Writing, opening and syncing come before any timing, so no figure includes them. The folder name
// carries the page count, which keeps wikis of different sizes apart under the shared base.
void run_size(const fs::path& base, int pages) {
  const fs::path root = base / fmt::format("wiki-{}", pages);
  wiki::bench::write_synthetic_wiki(root.string(), pages);
  auto opened = wiki::open_wiki_index_at(root);
  if (!opened.ok()) {
    std::fprintf(stderr, "open failed: %s\n", opened.error().display().c_str());
    std::exit(1);
  }
  // The index is reached through `opened`, which therefore has to stay in scope for all the
  // measurements below.
  const wiki::WikiIndex& index = **opened;
  auto synced = sync_index(index);
  if (!synced.ok()) {
    std::fprintf(stderr, "sync failed: %s\n", synced.error().display().c_str());
    std::exit(1);
  }

  // Both counts are odd, so the median is a time that was really measured.
  constexpr int kReportRounds = 5;
  constexpr int kCountRounds = 21;
  long found = 0;
  double s = median_seconds(
      kReportRounds,
      [&] {
        auto r = build_health_report(index);
        if (!r.ok()) return count_or_fail(r, "health report", 0);
        // The row's count is the sum over all seven lists of the report.
        return static_cast<long>(r->dead_refs.size() + r->orphans.size() +
                                 r->duplicate_anchors.size() + r->ambiguous_links.size() +
                                 r->unanchored_pages.size() + r->flagged_blocks.size() +
                                 r->rejected_blocks.size());
      },
      found);
  print_row(pages, "full health report", s, 1.0, found, kReportRounds);

  s = median_seconds(
      kCountRounds,
      [&] {
        // Here the count is the number of blocks in the wiki, which shows the scale the other
        // figures were taken at.
        auto r = collect_stats(index);
        return count_or_fail(r, "counts", r.ok() ? static_cast<long>(r->blocks) : 0);
      },
      found);
  print_row(pages, "counts (found = blocks)", s, 0.050, found, kCountRounds);

  // From here each finder is timed alone, with no target of its own. The rejected blocks counted
  // in the full report get no row.
  s = median_seconds(
      kReportRounds, [&] { return size_or_fail(find_dead_refs(index), "dead refs"); }, found);
  print_row(pages, "  dead references", s, 0, found, kReportRounds);
  s = median_seconds(
      kReportRounds, [&] { return size_or_fail(find_orphans(index, 100), "orphans"); }, found);
  print_row(pages, "  orphans (limit 100)", s, 0, found, kReportRounds);
  s = median_seconds(
      kReportRounds,
      [&] { return size_or_fail(find_duplicate_anchors(index), "duplicate anchors"); }, found);
  print_row(pages, "  duplicate anchors (files)", s, 0, found, kReportRounds);
  s = median_seconds(
      kReportRounds, [&] { return size_or_fail(find_ambiguous_links(index), "ambiguous links"); },
      found);
  print_row(pages, "  ambiguous links", s, 0, found, kReportRounds);
  s = median_seconds(
      kReportRounds, [&] { return size_or_fail(list_unanchored_pages(index), "unanchored pages"); },
      found);
  print_row(pages, "  unanchored pages", s, 0, found, kReportRounds);
  s = median_seconds(
      kReportRounds,
      [&] { return size_or_fail(list_review_queue(index, "flagged"), "flagged queue"); }, found);
  print_row(pages, "  flagged queue", s, 0, found, kReportRounds);
}

}  // namespace

// The header is printed once, and each size then adds eight rows under it. The large-wiki argument
// is left at its default, kNever, so BENCH_LARGE changes nothing here; a bigger wiki has to be
// asked for by argument, as in 2000 100000 for two runs.
int main(int argc, char** argv) {
  std::printf("cores: %u\n", std::thread::hardware_concurrency());
  print_header();
  wiki::bench::run_sizes("health-bench", wiki::bench::bench_sizes(argc, argv, {10000}), run_size);
  return 0;
}
