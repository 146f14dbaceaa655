// reads_bench: the reads that must stay flat as a wiki grows, on synthetic
// wikis of 10,000 and 50,000 pages (100,000 too with BENCH_LARGE=1; or the
// sizes given as arguments): the whole-wiki graph, the unified search of a
// common, a rare and an absent word and of a tag filter, and the health
// report. Each search figure stands beside its reference: the bare FTS5
// query of the same words run by the sqlite3 shell on the same index file.
// Figures are medians of several rounds on a warm index, in ms.
#include <fmt/format.h>
#include <stdio.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "bench_checks.h"
#include "bench_sizes.h"
#include "synthetic_wiki.h"
#include "wiki_engine/handle/sync_index.h"
#include "wiki_engine/health/health_report.h"
#include "wiki_engine/indexer/open_index.h"
#include "wiki_engine/query/reference_graph.h"
#include "wiki_engine/query/unified_search.h"
#include "wiki_engine/records/graph.h"
#include "wiki_engine/records/health.h"
#include "wiki_engine/records/reindex_report.h"
#include "wiki_engine/records/search.h"
#include "wiki_engine/store/engine.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kRounds = 7;

using wiki::bench::checked;

double median_ms(int rounds, const std::function<void()>& read) {
  std::vector<double> ms;
  for (int i = 0; i < rounds; ++i) {
    const auto start = Clock::now();
    read();
    ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  std::sort(ms.begin(), ms.end());
  return ms[ms.size() / 2];
}

// The median of the times the sqlite3 shell reports for `sql`, run
// kRounds times after one warm-up on the index file; -1 without a shell.
double shell_ms(const fs::path& db, const std::string& sql, const fs::path& scratch) {
  const fs::path script = scratch / "bare.sql";
  {
    std::ofstream out(script);
    out << ".output /dev/null\n" << sql << ";\n.timer on\n";
    for (int i = 0; i < kRounds; ++i) out << sql << ";\n";
  }
  const std::string command =
      fmt::format("sqlite3 -readonly '{}' < '{}' 2>&1", db.string(), script.string());
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return -1;
  std::vector<double> ms;
  char line[512];
  while (std::fgets(line, sizeof line, pipe)) {
    double real = 0;
    if (std::sscanf(line, "Run Time: real %lf", &real) == 1) ms.push_back(real * 1000);
  }
  pclose(pipe);
  if (ms.empty()) return -1;
  std::sort(ms.begin(), ms.end());
  return ms[ms.size() / 2];
}

std::string bare_fts(const std::string& words, int limit) {
  return fmt::format(
      "SELECT rowid, bm25(fts) AS score FROM fts WHERE fts MATCH '\"{}\"' ORDER BY score LIMIT {}",
      words, limit);
}

void print_row(int pages, const std::string& what, double ms, const std::string& reference,
               size_t items) {
  std::printf("%7d  %-40s %10.2f  %-26s %8zu\n", pages, what.c_str(), ms, reference.c_str(), items);
  std::fflush(stdout);
}

std::string shell_reference(double ms) {
  return ms < 0 ? std::string("no sqlite3 shell") : fmt::format("bare query {:.2f}", ms);
}

struct SearchCase {
  const char* what;
  wiki::UnifiedSearchQuery query;
  std::string bare;  // the same words as one bare query: FTS5, or the tag's refs
};

// A unified search for a word and/or one tag, at the limit of 50.
wiki::UnifiedSearchQuery search_for(std::optional<std::string> word,
                                    std::optional<std::string> tag) {
  wiki::UnifiedSearchQuery query;
  query.fts = std::move(word);
  if (tag) query.tags = std::vector<std::string>{*tag};
  query.limit = 50;
  return query;
}

void run_size(const fs::path& base, int pages) {
  const fs::path root = base / fmt::format("wiki-{}", pages);
  wiki::bench::write_synthetic_wiki(root.string(), pages);
  auto index = checked(wiki::open_wiki_index_at(root), "open");
  checked(sync_index(*index), "first sync");
  const fs::path db = wiki::index_db_path(root);

  size_t items = 0;
  double ms = median_ms(kRounds, [&] {
    const wiki::Graph g = checked(build_graph(*index, std::nullopt), "graph");
    items = g.nodes.size() + g.edges.size();
  });
  print_row(pages, "graph of the whole wiki", ms, "limits: 300 pages, 600 edges", items);

  // Every case at the limit of 50, so that its figures stay comparable
  // with earlier runs; the bare queries read what the unified search once
  // asked the block search for: 4 x 50.
  const std::vector<SearchCase> cases = {
      {"search: common word (graph)", search_for("graph", std::nullopt), bare_fts("graph", 200)},
      {"search: rare word (00042)", search_for("00042", std::nullopt), bare_fts("00042", 200)},
      {"search: absent word (zebra)", search_for("zebra", std::nullopt), bare_fts("zebra", 200)},
      {"search: tag filter (tags graph)", search_for(std::nullopt, "graph"),
       "SELECT b.id FROM blocks b WHERE b.id IN (SELECT src_block FROM refs WHERE kind = 'tag' "
       "AND target = 'graph') ORDER BY b.updated_at DESC LIMIT 200"},
      {"search: word and tag (index, #graph)", search_for("index", "graph"),
       bare_fts("index", 200)},
  };
  for (const SearchCase& c : cases) {
    ms = median_ms(kRounds, [&] {
      const wiki::UnifiedSearchResult r = checked(search_unified(*index, c.query), "search");
      items = r.pages.size() + r.blocks.size();
    });
    const std::string reference = shell_reference(shell_ms(db, c.bare, base));
    print_row(pages, c.what, ms, reference, items);
  }

  ms = median_ms(3, [&] {
    const wiki::WikiHealthReport r = checked(build_health_report(*index), "health report");
    items = r.dead_refs.size() + r.orphans.size() + r.duplicate_anchors.size() +
            r.ambiguous_links.size() + r.unanchored_pages.size() + r.flagged_blocks.size() +
            r.rejected_blocks.size();
  });
  print_row(pages, "health report", ms,
            pages <= 10000 ? "target 1000" : (pages <= 50000 ? "target 4000" : "-"), items);
  index.reset();
  std::error_code ec;
  fs::remove_all(root, ec);
}

}  // namespace

int main(int argc, char** argv) {
  std::printf("%7s  %-40s %10s  %-26s %8s\n", "pages", "figure", "median ms", "reference (ms)",
              "items");
  wiki::bench::run_sizes(
      "reads-bench",
      wiki::bench::bench_sizes(argc, argv, {10000, 50000}, wiki::bench::LargeWiki::kWhenAsked),
      run_size);
  return 0;
}
