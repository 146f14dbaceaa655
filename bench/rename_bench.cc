// rename_bench: renaming one page of the 10,000-page synthetic wiki to
// which 100 links of other pages point (beside the links the generator
// gives it): the page file moved, its rows moved with their block state,
// every linking page rewritten and re-indexed. The median of renaming the
// page back and forth.
#include <fmt/format.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "rename_rounds.h"
#include "synthetic_wiki.h"
#include "wiki_engine/handle/sync_index.h"
#include "wiki_engine/indexer/open_index.h"
#include "wiki_engine/query/page_links.h"
#include "wiki_engine/records/reindex_report.h"

namespace fs = std::filesystem;

namespace {

constexpr int kPages = 10000;
constexpr int kTarget = 4242;
constexpr int kAddedLinks = 100;
constexpr int kRounds = 7;

void print_header() {
  std::printf("%7s  %-34s %9s %10s %12s %12s\n", "pages", "figure", "seconds", "links", "links/s",
              "inbound refs");
}

void print_row(int wiki_pages, const char* what, double seconds, uint64_t links, uint64_t inbound) {
  std::printf("%7d  %-34s %9.4f %10llu %12.0f %12llu\n", wiki_pages, what, seconds,
              static_cast<unsigned long long>(links), links / seconds,
              static_cast<unsigned long long>(inbound));
  std::fflush(stdout);
}

// The page name the generator's links use: the file stem.
std::string stem(const std::string& page_id) { return fs::path(page_id).stem().string(); }

}  // namespace

int main() {
  std::printf("cores: %u\n", std::thread::hardware_concurrency());
  print_header();
  std::string pattern = (fs::temp_directory_path() / "rename-bench-XXXXXX").string();
  const fs::path root = mkdtemp(pattern.data());
  wiki::bench::write_synthetic_wiki(root.string(), kPages);
  const std::string target = wiki::bench::synthetic_page_id(kTarget);
  // Links in three spellings from 100 other pages, spread over the wiki.
  for (int i = 0; i < kAddedLinks; ++i) {
    const int page = (kTarget + 1 + i * 97) % kPages;
    const char* const forms[] = {"[[{}]]", "[[{}#Intro]]", "![[{}]]"};
    std::ofstream(root / wiki::bench::synthetic_page_id(page), std::ios::app)
        << fmt::format(fmt::runtime(std::string("\nSee ") + forms[i % 3] + ".\n"), stem(target));
  }

  auto index = wiki::open_wiki_index_at(root);
  if (!index.ok()) {
    std::fprintf(stderr, "open failed: %s\n", index.error().display().c_str());
    return 1;
  }
  if (auto synced = sync_index(**index); !synced.ok()) {
    std::fprintf(stderr, "sync failed: %s\n", synced.error().display().c_str());
    return 1;
  }
  auto inbound = count_inbound_refs(**index, target);
  const uint64_t inbound_refs = inbound.ok() ? *inbound : 0;

  wiki::bench::RenameRounds renames = wiki::bench::rename_back_and_forth(**index, target, kRounds);
  std::vector<double>& rounds = renames.seconds;
  std::nth_element(rounds.begin(), rounds.begin() + kRounds / 2, rounds.end());
  print_row(kPages, "rename page, 100 added links", rounds[kRounds / 2], renames.links,
            inbound_refs);
  std::error_code ec;
  fs::remove_all(root, ec);
  return 0;
}
