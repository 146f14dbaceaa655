// write_bench: the engine's writes on large synthetic wikis (10,000 and
// 50,000 pages; 100,000 too with BENCH_LARGE=1, or the sizes given as
// arguments). For each size, beside the reference that shows its floor:
//   - first open of the folder (empty index) with its peak resident size;
//   - warm open of the unchanged wiki, beside a stat of every file;
//   - saving one small page: the median time and the bytes written to the
//     database files per save (the log and, amortised, its checkpoint),
//     and which b-trees the pages of one save's log frames belong to;
//   - renaming a page that 150 other pages link to, beside a script that
//     rewrites copies of the same 150 files (read, replace, write, fsync,
//     rename) after each rename, and which b-trees the pages of one
//     rename's log frames belong to.
#include <fcntl.h>
#include <fmt/format.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "bench_sizes.h"
#include "rename_rounds.h"
#include "resident_memory.h"
#include "synthetic_wiki.h"
#include "wiki_engine/edit/commit.h"
#include "wiki_engine/edit/page_rename.h"
#include "wiki_engine/handle/sync_index.h"
#include "wiki_engine/indexer/open_index.h"
#include "wiki_engine/indexer/rescan.h"
#include "wiki_engine/records/edit_results.h"
#include "wiki_engine/records/reindex_report.h"
#include "wiki_engine/sqlite/statement.h"
#include "wiki_engine/store/engine.h"
#include "wiki_engine/util/clock.h"
#include "wiki_engine/util/file_io.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

using wiki::bench::peak_resident_mb;
using wiki::bench::reset_peak_resident;

constexpr int kInboundLinks = 150;
constexpr int kSaveRounds = 15;
constexpr int kRenameRounds = 9;

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

template <typename F>
double timed(F&& f) {
  const auto start = Clock::now();
  f();
  return seconds_since(start);
}

double median(std::vector<double> v) {
  std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
  return v[v.size() / 2];
}

void fail(const std::string& what, const wiki::WikiError& error) {
  std::fprintf(stderr, "%s failed: %s\n", what.c_str(), error.display().c_str());
  std::exit(1);
}

void print_header() {
  std::printf("%7s  %-34s %10s %14s %12s\n", "pages", "figure", "seconds", "vs reference", "extra");
}

void print_row(int pages, const std::string& what, double seconds, double reference = 0,
               const std::string& extra = "") {
  const std::string ratio = reference > 0 ? fmt::format("{:.2f}x", seconds / reference) : "";
  std::printf("%7d  %-34s %10.4f %14s %12s\n", pages, what.c_str(), seconds, ratio.c_str(),
              extra.c_str());
  std::fflush(stdout);
}

// Bytes this process handed to write calls so far.
uint64_t written_bytes() {
  std::ifstream io("/proc/self/io");
  std::string line;
  while (std::getline(io, line)) {
    if (line.starts_with("wchar:")) return std::strtoull(line.c_str() + 6, nullptr, 10);
  }
  return 0;
}

std::string read_all(const fs::path& path) {
  auto bytes = wiki::read_file_bytes(path);
  return bytes.ok() ? std::move(*bytes) : std::string();
}

// The floor of a warm open: every Markdown file of the folder walked and
// stat'ed.
double stat_all_files(const fs::path& root) {
  return timed([&] {
    size_t sink = 0;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator();
         ++it) {
      if (it->path().extension() != ".md") continue;
      struct stat st {};
      if (::stat(it->path().c_str(), &st) == 0) sink += st.st_size;
    }
    if (sink == 0) std::puts("");
  });
}

// The b-tree each page of the database belongs to.
std::map<uint32_t, std::string> page_owners(const wiki::WikiIndex& index) {
  std::map<uint32_t, std::string> owners;
  auto conn = index.connection();
  if (!conn.ok()) return owners;
  auto stmt = (*conn)->prepare("SELECT pageno, name FROM dbstat");
  if (!stmt.ok()) return owners;
  while (true) {
    auto row = stmt->step();
    if (!row.ok() || !*row) break;
    auto pageno = stmt->row().int64(0);
    auto name = stmt->row().text(1);
    if (pageno.ok() && name.ok()) owners[static_cast<uint32_t>(*pageno)] = *name;
  }
  return owners;
}

// The pages of the log frames past `from` (bytes), counted per b-tree.
std::string log_frames_by_tree(const fs::path& wal, uint64_t from, uint32_t page_size,
                               const std::map<uint32_t, std::string>& owners) {
  const std::string log = read_all(wal);
  std::map<std::string, int> counts;
  for (uint64_t at = std::max<uint64_t>(from, 32); at + 24 <= log.size(); at += 24 + page_size) {
    const auto* p = reinterpret_cast<const unsigned char*>(log.data() + at);
    const uint32_t pageno = (p[0] << 24) | (p[1] << 16) | (p[2] << 8) | p[3];
    auto owner = owners.find(pageno);
    counts[owner == owners.end() ? "(free or new)" : owner->second] += 1;
  }
  std::string out;
  for (const auto& [name, count] : counts) out += fmt::format(" {}={}", name, count);
  return out;
}

uint64_t file_size_or_zero(const fs::path& path) {
  std::error_code ec;
  const uint64_t size = fs::file_size(path, ec);
  return ec ? 0 : size;
}

// Empties the log (its frames copied into the database first), so that
// the next write's frames start it; the database's page size.
uint32_t emptied_log_page_size(const wiki::WikiIndex& index) {
  index.wait_for_log_copy();
  auto conn = index.connection();
  if (!conn.ok()) fail("connection", conn.error());
  if (auto r = (*conn)->exec("PRAGMA wal_checkpoint(TRUNCATE)"); !r.ok()) {
    fail("checkpoint", r.error());
  }
  uint32_t page_size = 8192;
  auto stmt = (*conn)->prepare("PRAGMA page_size");
  if (stmt.ok()) {
    auto row = stmt->step();
    auto size = row.ok() && *row ? stmt->row().int64(0) : wiki::WikiResult<int64_t>(8192);
    if (size.ok()) page_size = static_cast<uint32_t>(*size);
  }
  return page_size;
}

// The page as the editor saves it: every block carries an anchor (the
// synthetic page leaves its table, its code and its last paragraph
// without one), and so does the block an edit appends.
std::string anchored(const std::string& text) {
  std::string out;
  size_t from = 0;
  int n = 0;
  bool in_code = false;
  while (from < text.size()) {
    size_t end = text.find('\n', from);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(from, end - from);
    const bool fence = line.starts_with("```");
    const bool next_blank = end + 1 >= text.size() || text[end + 1] == '\n';
    const bool ends_block = next_blank && !line.empty() && !in_code &&
                            line.find(" ^b-") == std::string::npos && !line.starts_with("---") &&
                            !line.starts_with("tags:");
    if (fence) in_code = !in_code;
    // A closing fence takes no text: the anchor goes on the line below.
    if (ends_block) line += fmt::format(" ^b-bench{:03d}", n++);
    if (fence && !in_code) line += fmt::format("\n^b-bench{:03d}", n++);
    out += line + "\n";
    from = end + 1;
  }
  return out;
}

// The page with no anchor at all.
std::string unanchored(std::string text) {
  for (size_t at = text.find(" ^b-"); at != std::string::npos; at = text.find(" ^b-", at)) {
    text.erase(at, 12);
  }
  return text;
}

// Saves made by a person are seconds apart, and every block of a saved page
// takes the save's time: each measured save waits for the clock's next
// second, or its blocks would keep the times they have.
void wait_for_next_second() {
  const int64_t now = wiki::now_unix_seconds();
  while (wiki::now_unix_seconds() == now) std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

struct SavedPage {
  std::string label;
  std::string page_id;
  std::string text;
  std::string edit_anchor;  // "" for an unanchored edit
};

void bench_save(const wiki::WikiIndex& index, const fs::path& root, int pages,
                const SavedPage& page) {
  const std::string& page_id = page.page_id;
  const std::string& text = page.text;
  const auto edit = [&](const std::string& words) {
    return text + "\n" + words + page.edit_anchor + "\n";
  };
  const fs::path wal = wiki::index_db_path(root).string() + "-wal";
  const uint32_t page_size = emptied_log_page_size(index);

  // One save alone, for where its frames go: the first save of the page
  // (its text as the page now has it), and one edit after the rounds below.
  const auto save_alone = [&](const std::string& edited) {
    wait_for_next_second();
    const uint64_t log_before = file_size_or_zero(wal);
    if (auto r = write_page(index, page_id, edited); !r.ok()) fail("save", r.error());
    const uint64_t bytes = file_size_or_zero(wal) - log_before;
    return std::make_pair(bytes,
                          log_frames_by_tree(wal, log_before, page_size, page_owners(index)));
  };
  const auto [first_save, first_trees] = save_alone(edit("First edit."));
  // The rounds' checkpoint below is theirs alone: it does not write the
  // first save's pages once more.
  if (auto c = index.connection(); c.ok()) (void)(*c)->exec("PRAGMA wal_checkpoint(TRUNCATE)");

  std::vector<double> rounds;
  uint64_t page_bytes = 0;
  const uint64_t before = written_bytes();
  for (int i = 0; i < kSaveRounds; ++i) {
    const std::string edited = edit(fmt::format("Edited paragraph {}.", i));
    page_bytes += edited.size();
    wait_for_next_second();
    rounds.push_back(timed([&] {
      if (auto r = write_page(index, page_id, edited); !r.ok()) fail("save", r.error());
    }));
  }
  // The log's pages are written once more into the database file.
  if (auto c = index.connection(); c.ok()) (void)(*c)->exec("PRAGMA wal_checkpoint(TRUNCATE)");
  const uint64_t db_bytes = (written_bytes() - before - page_bytes) / kSaveRounds;
  print_row(pages, fmt::format("save {} page ({} B)", page.label, text.size()), median(rounds), 0,
            fmt::format("{} KB/save", db_bytes / 1024));
  const auto [later_save, later_trees] = save_alone(edit("Last edit."));
  std::printf("%7d  %s: first save's log: %llu KB, pages by b-tree:%s\n", pages, page.label.c_str(),
              static_cast<unsigned long long>(first_save / 1024), first_trees.c_str());
  std::printf("%7d  %s: later save's log: %llu KB, pages by b-tree:%s\n", pages, page.label.c_str(),
              static_cast<unsigned long long>(later_save / 1024), later_trees.c_str());
}

bool has_unanchored_blocks(const wiki::WikiIndex& index, const std::string& page_id) {
  auto conn = index.connection();
  if (!conn.ok()) fail("connection", conn.error());
  auto stmt = (*conn)->prepare("SELECT has_unanchored_blocks FROM pages WHERE id = ?");
  if (!stmt.ok()) fail("query", stmt.error());
  if (auto b = stmt->bind(1, page_id); !b.ok()) fail("query", b.error());
  auto row = stmt->step();
  if (!row.ok() || !*row) return true;
  auto flag = stmt->row().int64(0);
  return !flag.ok() || *flag != 0;
}

// Each page is first written as the bench saves it, so that the figures
// show the edit alone.
void bench_saves(const wiki::WikiIndex& index, const fs::path& root, int pages) {
  const std::string anchored_id = wiki::bench::synthetic_page_id(pages / 3);
  const std::string loose_id = wiki::bench::synthetic_page_id(pages / 3 + 1);
  const SavedPage saved[] = {
      {"anchored", anchored_id, anchored(read_all(root / anchored_id)), " ^b-benchedt"},
      {"unanchored", loose_id, unanchored(read_all(root / loose_id)), ""},
  };
  for (const SavedPage& page : saved) {
    if (auto r = write_page(index, page.page_id, page.text); !r.ok()) fail("save", r.error());
    if (!page.edit_anchor.empty() && has_unanchored_blocks(index, page.page_id)) {
      std::fprintf(stderr, "the anchored page has blocks without an anchor\n");
      std::exit(1);
    }
    bench_save(index, root, pages, page);
  }
}

// What a script does to the same files: read, replace the link text,
// write a temporary file, fsync it, rename it over.
double script_rewrite(const std::vector<fs::path>& files, const std::string& from,
                      const std::string& to) {
  return timed([&] {
    for (const fs::path& file : files) {
      std::string text = read_all(file);
      for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at)) {
        text.replace(at, from.size(), to);
        at += to.size();
      }
      const fs::path temp = file.string() + ".script-tmp";
      const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
      if (fd < 0 || ::write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size()) ||
          ::fsync(fd) != 0) {
        std::perror("script write");
        std::exit(1);
      }
      ::close(fd);
      fs::rename(temp, file);
    }
  });
}

void bench_rename(const wiki::WikiIndex& index, int pages, int target,
                  const std::vector<fs::path>& linking) {
  // The script works on copies of the linking files beside the wiki, on
  // the same file system: the files the renames read stay as they left
  // them. After each rename it swaps two spellings in them, and back.
  const fs::path copies = index.root().parent_path() / fmt::format("script-files-{}", pages);
  fs::create_directories(copies);
  std::vector<fs::path> script_files;
  for (const fs::path& file : linking) {
    script_files.push_back(copies / fmt::format("{}.md", script_files.size()));
    fs::copy_file(file, script_files.back(), fs::copy_options::overwrite_existing);
  }
  std::vector<double> scripts;
  const wiki::bench::RenameRounds renames = wiki::bench::rename_back_and_forth(
      index, wiki::bench::synthetic_page_id(target), kRenameRounds, [&] {
        scripts.push_back(script_rewrite(script_files, "[[Topic", "[[Tqpic"));
        scripts.push_back(script_rewrite(script_files, "[[Tqpic", "[[Topic"));
      });
  fs::remove_all(copies);
  const double script = median(scripts);
  print_row(pages, "script: rewrite the linking files", script);
  print_row(pages, fmt::format("rename page, {} links", renames.links), median(renames.seconds),
            script);

  // One rename more, alone in the log, for where its frames go: the page
  // goes back to its own name.
  const std::string page = wiki::bench::synthetic_page_id(target);
  const std::string from = kRenameRounds % 2 ? wiki::bench::kRenamedPage : page;
  const std::string to = kRenameRounds % 2 ? page : wiki::bench::kRenamedPage;
  const fs::path wal = wiki::index_db_path(index.root()).string() + "-wal";
  const uint32_t page_size = emptied_log_page_size(index);
  if (auto r = wiki::rename_page(index, from, to); !r.ok()) fail("rename", r.error());
  std::printf("%7d  rename's log: %llu KB, pages by b-tree:%s\n", pages,
              static_cast<unsigned long long>(file_size_or_zero(wal) / 1024),
              log_frames_by_tree(wal, 0, page_size, page_owners(index)).c_str());
}

void run_size(const fs::path& base, int pages) {
  const fs::path root = base / fmt::format("wiki-{}", pages);
  wiki::bench::write_synthetic_wiki(root.string(), pages);
  const int target = pages / 2 + 17;
  const std::string name = fs::path(wiki::bench::synthetic_page_id(target)).stem().string();
  std::vector<fs::path> linking;
  for (int i = 0; i < kInboundLinks; ++i) {
    const int page = (target + 1 + i * 97) % pages;
    const char* const forms[] = {"[[{}]]", "[[{}#Intro]]", "![[{}]]"};
    linking.push_back(root / wiki::bench::synthetic_page_id(page));
    std::ofstream(linking.back(), std::ios::app)
        << fmt::format(fmt::runtime(std::string("\nSee ") + forms[i % 3] + ".\n"), name);
  }

  reset_peak_resident();
  std::unique_ptr<wiki::WikiIndex> index;
  const double first = timed([&] {
    auto opened = wiki::open_wiki_index_at(root);
    if (!opened.ok()) fail("open", opened.error());
    index = std::move(*opened);
    if (auto r = sync_index(*index); !r.ok()) fail("first sync", r.error());
  });
  print_row(pages, "first open (empty index)", first, 0,
            fmt::format("{:.0f} MB peak", peak_resident_mb()));

  const double stat_floor = median({stat_all_files(root), stat_all_files(root)});
  print_row(pages, "floor: stat every file", stat_floor);
  std::vector<double> warm;
  for (int i = 0; i < 3; ++i) {
    warm.push_back(timed([&] {
      auto r = sync_index(*index);
      if (!r.ok()) fail("warm sync", r.error());
      if (r->updated != 0)
        std::fprintf(stderr, "warm sync updated %llu pages\n",
                     static_cast<unsigned long long>(r->updated));
    }));
  }
  print_row(pages, "warm open (unchanged)", median(warm), stat_floor);

  bench_saves(*index, root, pages);
  bench_rename(*index, pages, target, linking);

  reset_peak_resident();
  const double rebuild = timed([&] {
    if (auto r = rebuild_index(*index); !r.ok()) fail("rebuild", r.error());
  });
  print_row(pages, "full rebuild", rebuild, 0, fmt::format("{:.0f} MB peak", peak_resident_mb()));
  index.reset();
  std::error_code ec;
  fs::remove_all(root, ec);
}

}  // namespace

int main(int argc, char** argv) {
  std::printf("cores: %u\n", std::thread::hardware_concurrency());
  print_header();
  wiki::bench::run_sizes(
      "write-bench",
      wiki::bench::bench_sizes(argc, argv, {10000, 50000}, wiki::bench::LargeWiki::kWhenAsked),
      run_size);
  return 0;
}
