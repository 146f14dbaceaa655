// index_bench: indexing throughput on synthetic wikis of 1,000 and 10,000
// pages, in one table. For each size: two floors over the same files (only
// read + hash, only the Markdown parser), the first sync, a full rebuild
// with its peak resident size, a warm sync of the unchanged wiki, and the
// median of writing and re-indexing one page and of updating one block
// of that page; last, the parse of one page of many anchored closing
// fences.
#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm.h>
#include <fmt/format.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "bench_sizes.h"
#include "resident_memory.h"
#include "synthetic_wiki.h"
#include "wiki_engine/edit/block_edits.h"
#include "wiki_engine/edit/commit.h"
#include "wiki_engine/handle/sync_index.h"
#include "wiki_engine/indexer/open_index.h"
#include "wiki_engine/indexer/rescan.h"
#include "wiki_engine/parser/page_parser.h"
#include "wiki_engine/records/block_ops.h"
#include "wiki_engine/records/edit_results.h"
#include "wiki_engine/records/reindex_report.h"
#include "wiki_engine/util/file_io.h"
#include "wiki_engine/util/hash.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

using wiki::bench::peak_resident_mb;
using wiki::bench::reset_peak_resident;

struct Files {
  std::vector<fs::path> paths;
  uint64_t bytes = 0;
};

// The bench's own files exist; an unreadable one reads as empty.
std::string read_all(const fs::path& path) {
  wiki::WikiResult<std::string> bytes = wiki::read_file_bytes(path);
  return bytes.ok() ? std::move(*bytes) : std::string();
}

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

void print_header() {
  std::printf("%7s  %-28s %9s %12s %10s %12s %10s\n", "pages", "figure", "seconds", "pages/s",
              "MB/s", "vs floor", "peak RSS");
}

// One line of the table. The rates count the wiki's pages and bytes, or
// the one page's for the single-page figure.
void print_row(int wiki_pages, const char* what, double seconds, uint64_t pages, uint64_t bytes,
               double floor_seconds = 0, double peak_mb = 0) {
  const std::string ratio =
      floor_seconds > 0 ? fmt::format("{:.2f}x", seconds / floor_seconds) : std::string();
  const std::string peak = peak_mb > 0 ? fmt::format("{:.0f} MB", peak_mb) : std::string();
  std::printf("%7d  %-28s %9.4f %12.0f %10.1f %12s %10s\n", wiki_pages, what, seconds,
              pages / seconds, bytes / seconds / 1e6, ratio.c_str(), peak.c_str());
  std::fflush(stdout);
}

double floor_read_hash(const Files& files) {
  const auto start = Clock::now();
  size_t sink = 0;
  for (const fs::path& p : files.paths) sink += wiki::content_hash(read_all(p)).size();
  const double s = seconds_since(start);
  if (sink == 0) std::puts("");
  return s;
}

double floor_cmark(const Files& files) {
  cmark_gfm_core_extensions_ensure_registered();
  std::vector<std::string> texts;
  for (const fs::path& p : files.paths) texts.push_back(read_all(p));
  const auto start = Clock::now();
  for (const std::string& text : texts) {
    cmark_parser* parser = cmark_parser_new(CMARK_OPT_DEFAULT | CMARK_OPT_FOOTNOTES);
    for (const char* name : {"table", "strikethrough", "tasklist", "autolink"}) {
      cmark_parser_attach_syntax_extension(parser, cmark_find_syntax_extension(name));
    }
    cmark_parser_feed(parser, text.data(), text.size());
    cmark_node_free(cmark_parser_finish(parser));
    cmark_parser_free(parser);
  }
  return seconds_since(start);
}

template <typename F>
double timed(F&& f) {
  const auto start = Clock::now();
  f();
  return seconds_since(start);
}

void check(const wiki::WikiResult<wiki::ReindexReport>& r, const char* what) {
  if (!r.ok()) {
    std::fprintf(stderr, "%s failed: %s\n", what, r.error().display().c_str());
    std::exit(1);
  }
  if (r->errors) std::fprintf(stderr, "%s: %llu errors\n", what, (unsigned long long)r->errors);
}

void run_size(const fs::path& base, int pages) {
  const fs::path root = base / fmt::format("wiki-{}", pages);
  const auto stats = wiki::bench::write_synthetic_wiki(root.string(), pages);
  Files files;
  for (int i = 0; i < pages; ++i) files.paths.push_back(root / wiki::bench::synthetic_page_id(i));
  files.bytes = stats.bytes;

  auto index = wiki::open_wiki_index_at(root);
  if (!index.ok()) {
    std::fprintf(stderr, "open failed: %s\n", index.error().display().c_str());
    std::exit(1);
  }
  const double read_hash = floor_read_hash(files);
  const double cmark = floor_cmark(files);
  print_row(pages, "floor: read + hash", read_hash, pages, files.bytes);
  print_row(pages, "floor: cmark-gfm", cmark, pages, files.bytes);

  // The first index of the folder, then a rebuild of the indexed wiki.
  const double first = timed([&] { check(sync_index(**index), "first sync"); });
  print_row(pages, "first sync (empty index)", first, pages, files.bytes, read_hash + cmark);
  reset_peak_resident();
  const double rebuild = timed([&] { check(rebuild_index(**index), "rebuild"); });
  print_row(pages, "full rebuild", rebuild, pages, files.bytes, read_hash + cmark,
            peak_resident_mb());
  const double warm = timed([&] { check(sync_index(**index), "warm sync"); });
  print_row(pages, "warm sync (unchanged)", warm, pages, files.bytes, read_hash);

  // Writing and re-indexing one page, through the product's page write
  // (atomic replace, then re-index); the median of the rounds.
  const fs::path page = files.paths[pages / 2];
  const std::string text = read_all(page);
  const std::string page_id = fs::relative(page, root).generic_string();
  constexpr int kRounds = 15;
  std::vector<double> rounds;
  for (int i = 0; i < kRounds; ++i) {
    rounds.push_back(timed([&] {
      auto r = write_page(**index, page_id, text + fmt::format("\nEdited paragraph {}.\n", i));
      if (!r.ok()) std::fprintf(stderr, "upsert failed: %s\n", r.error().display().c_str());
    }));
  }
  std::nth_element(rounds.begin(), rounds.begin() + kRounds / 2, rounds.end());
  print_row(pages, "write + re-index one page", rounds[kRounds / 2], 1, text.size());

  // Updating one block of that page in place: the anchored block's lines
  // re-rendered, the page written and re-indexed.
  std::string block_id;
  for (const wiki::ParsedBlock& b : wiki::parse_page(read_all(page)).blocks) {
    if (b.anchored && b.kind == wiki::BlockKind::Paragraph) {
      block_id = b.id;
      break;
    }
  }
  if (block_id.empty()) {
    std::fprintf(stderr, "no anchored paragraph on %s\n", page_id.c_str());
    return;
  }
  std::vector<double> updates;
  for (int i = 0; i < kRounds; ++i) {
    updates.push_back(timed([&] {
      wiki::UpdateBlockOp op;
      op.block_id = block_id;
      op.content = fmt::format("Updated paragraph {}.", i);
      auto r = update_block(**index, op);
      if (!r.ok() || !r->committed) {
        std::fprintf(stderr, "block update failed: %s\n",
                     r.ok() ? "not committed" : r.error().display().c_str());
      }
    }));
  }
  std::nth_element(updates.begin(), updates.begin() + kRounds / 2, updates.end());
  print_row(pages, "update one block of the page", updates[kRounds / 2], 1, text.size());
}

// Parsing one page of 2,000 code blocks, each closed by a fence line that
// carries the block's anchor, which CommonMark alone would leave open.
void run_anchored_fences() {
  std::string page;
  for (int i = 0; i < 2000; ++i) page += fmt::format("```\ncode {}\n``` ^b-F{:07d}\n\n", i, i);
  size_t blocks = 0;
  const double seconds = timed([&] { blocks = wiki::parse_page(page).blocks.size(); });
  if (blocks != 2000) std::fprintf(stderr, "anchored fences: %zu blocks\n", blocks);
  print_row(1, "parse 2,000 anchored fences", seconds, 1, page.size());
}

}  // namespace

int main(int argc, char** argv) {
  std::printf("cores: %u\n", std::thread::hardware_concurrency());
  print_header();
  wiki::bench::run_sizes("index-bench", wiki::bench::bench_sizes(argc, argv, {1000, 10000}),
                         run_size);
  run_anchored_fences();
  return 0;
}
