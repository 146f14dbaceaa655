// graph_bench: the structure reads on the synthetic wiki of 10,000 pages
// (about 100,000 blocks): backlinks of the most linked page and of its most
// linked block, the whole-wiki graph, neighbourhoods of depth 2 around a
// block and around a page, and the outline of a page. Each figure is the
// median and the slowest of its rounds on a warm index. With "sparse"
// after the page count the wiki links sparsely (one page link in about
// 190 pages) and the whole-wiki graph is its one figure.
#include <fmt/format.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "bench_checks.h"
#include "synthetic_wiki.h"
#include "wiki_engine/handle/sync_index.h"
#include "wiki_engine/indexer/open_index.h"
#include "wiki_engine/query/backlinks.h"
#include "wiki_engine/query/neighbourhood.h"
#include "wiki_engine/query/outline.h"
#include "wiki_engine/query/reference_graph.h"
#include "wiki_engine/records/backlink.h"
#include "wiki_engine/records/graph.h"
#include "wiki_engine/records/outline.h"
#include "wiki_engine/records/reindex_report.h"
#include "wiki_engine/store/engine.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kRounds = 21;

using wiki::bench::checked;
using wiki::bench::die;

// The text of the first column of the first row of `sql`.
std::string first_text(const wiki::WikiIndex& index, const char* sql) {
  auto conn = checked(index.connection(), "connection");
  auto stmt = checked(conn->prepare(sql), "prepare");
  if (!checked(stmt.step(), "step")) die(fmt::format("no row: {}", sql));
  return checked(stmt.row().text(0), "read");
}

void print_header() {
  std::printf("%7s  %-44s %11s %11s %9s %8s\n", "pages", "figure", "median ms", "max ms", "target",
              "items");
}

// Runs `read` kRounds times; `read` gives the size of its answer.
void figure(int pages, const std::string& what, double target_ms,
            const std::function<size_t()>& read) {
  std::vector<double> ms;
  size_t items = 0;
  for (int i = 0; i < kRounds; ++i) {
    const auto start = Clock::now();
    items = read();
    ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  std::sort(ms.begin(), ms.end());
  std::printf("%7d  %-44s %11.2f %11.2f %9s %8zu\n", pages, what.c_str(), ms[kRounds / 2],
              ms.back(), fmt::format("<= {:.0f}", target_ms).c_str(), items);
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  const int pages = argc > 1 ? std::atoi(argv[1]) : 10000;
  const bool sparse = argc > 2 && std::string(argv[2]) == "sparse";
  std::printf("cores: %u\n", std::thread::hardware_concurrency());
  std::string pattern = (fs::temp_directory_path() / "graph-bench-XXXXXX").string();
  const fs::path root = mkdtemp(pattern.data());
  const auto stats = wiki::bench::write_synthetic_wiki(
      root.string(), pages, 1,
      sparse ? wiki::bench::Linking::kSparse : wiki::bench::Linking::kDense);
  auto index = checked(wiki::open_wiki_index_at(root), "open");
  checked(sync_index(*index), "first sync");
  std::printf("wiki: %d pages, %.1f MB, %s references, indexed\n", pages, stats.bytes / 1e6,
              first_text(*index, "SELECT CAST(COUNT(*) AS TEXT) FROM refs").c_str());
  auto whole_graph = [&] {
    const wiki::Graph g = checked(build_graph(*index, std::nullopt), "graph");
    return g.nodes.size() + g.edges.size();
  };
  if (sparse) {
    print_header();
    figure(pages, "graph of the whole wiki, sparsely linked", 1000, whole_graph);
    std::error_code ec;
    fs::remove_all(root, ec);
    return 0;
  }

  // The synthetic pages link each other by title, which is the page's stem.
  const std::string stem =
      first_text(*index,
                 "SELECT target FROM refs WHERE kind = 'page_link' GROUP BY target "
                 "ORDER BY COUNT(*) DESC, target LIMIT 1");
  const std::string page_id =
      first_text(*index, fmt::format("SELECT id FROM pages WHERE title = '{}'", stem).c_str());
  const std::string block_id =
      first_text(*index,
                 "SELECT substr(target, instr(target, '#') + 1) FROM refs WHERE kind = 'block_ref' "
                 "GROUP BY 1 ORDER BY COUNT(*) DESC, 1 LIMIT 1");

  print_header();
  // Before deleting a page the view asks for three forms of it.
  figure(pages, "backlinks of the most linked page (3 forms)", 50, [&] {
    size_t n = 0;
    const std::string without_md = page_id.substr(0, page_id.size() - 3);
    for (const std::string& form : {page_id, without_md, stem}) {
      n += checked(list_backlinks(*index, form), "backlinks").size();
    }
    return n;
  });
  figure(pages, "backlinks of the most linked block", 50,
         [&] { return checked(list_backlinks(*index, block_id), "backlinks").size(); });
  figure(pages, "graph of the whole wiki", 1000, whole_graph);
  figure(pages, "neighbourhood of a block, depth 2, 120 nodes", 50, [&] {
    const wiki::Graph g = checked(block_neighbors(*index, block_id, 2, 120), "neighbours");
    return g.nodes.size() + g.edges.size();
  });
  figure(pages, "neighbourhood of a page, depth 2, 160 nodes", 50, [&] {
    const wiki::Graph g = checked(block_neighbors(*index, page_id, 2, 160), "neighbours");
    return g.nodes.size() + g.edges.size();
  });
  figure(pages, "outline of a page", 50,
         [&] { return checked(page_outline(*index, page_id), "outline").children.size(); });

  std::error_code ec;
  fs::remove_all(root, ec);
  return 0;
}
