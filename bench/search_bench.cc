// search_bench: the search commands on the synthetic wiki of 10,000 pages
// (about 100,000 blocks), run in process through the command table as the
// window's calls run them, JSON reply included. The unified search runs a
// fixed list of 100 queries (single words, phrases, words with symbols,
// filters by kind, tag and property) after one warm-up pass; the property
// query and the block search run a few fixed requests each.
#include <fmt/format.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "latency_figures.h"
#include "synthetic_wiki.h"
#include "wiki_commands/args.h"
#include "wiki_commands/command_context.h"
#include "wiki_commands/search_commands.h"
#include "wiki_engine/handle/sync_index.h"
#include "wiki_engine/indexer/open_index.h"
#include "wiki_engine/records/reindex_report.h"
#include "wiki_engine/store/engine.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

using wiki::bench::Figures;
using wiki::bench::figures;

// The same words the generator fills its sentences with, so each is common in the wiki.
// unified_queries picks from them by position, up to index 13, and the length counts toward its
// total.
const char* const kWords[] = {"graph",   "index",  "note",    "outline", "review", "source",
                              "concept", "anchor", "block",   "page",    "link",   "search",
                              "ranking", "import", "summary", "health",  "query",  "tree"};

// The search box's requests: 50 hits without filters, 100 with.
std::vector<std::string> unified_queries() {
  // The groups add up to 18 + 12 + 20 + 20 + 10 + 10 + 10 = 100, the number the table's label
  // gives as fixed text; a change to any group must change the label too.
  std::vector<std::string> q;
  auto text = [&](const std::string& fts) {
    // The doubled braces are fmt's escape for one literal brace. dump() adds the quotes and
    // escapes, so text("graph") pushes {"fts":"graph","limit":50} and any symbol in the text still
    // gives valid JSON.
    q.push_back(fmt::format(R"({{"fts":{},"limit":50}})", wiki::JsonValue(fts).dump()));
  };
  for (const char* w : kWords) text(w);  // 18 single words
  // The generated pages hold "return" and "int" in their code block, "key" and "value" in the
  // table head and "active" in a property. "zebra" and "unmatched" appear nowhere, and 09999 is
  // the last page at the default size.
  for (const char* w : {"topic", "bench", "active", "return", "value", "cpp", "zebra", "unmatched",
                        "00042", "09999", "key", "int"}) {
    text(w);  // 12 more: rare, absent and title words
  }
  for (int i = 0; i < 10; ++i) {  // 20 phrases
    text(fmt::format("{} {}", kWords[i], kWords[i + 3]));
    // The numbers run from 00000 to 08973, so a wiki of fewer than 8,974 pages lacks some of these
    // titles and the later phrases no longer name a page.
    text(fmt::format("Topic {:05d}", i * 997));
  }
  for (int i = 0; i < 10; ++i) {  // 20 words with symbols
    text(fmt::format("{}-{}", kWords[i], kWords[i + 1]));
    text(fmt::format("[[Topic {:05d}]]", i * 431));
  }
  for (const char* kind : {"code", "heading", "list_item", "table", "quote"}) {  // 10 by kind
    q.push_back(fmt::format(R"({{"kind":"{}","limit":100}})", kind));
    q.push_back(fmt::format(R"({{"fts":"graph","kind":"{}","limit":100}})", kind));
  }
  for (int i = 0; i < 5; ++i) {  // 10 by tag
    // The positions 0, 3, 6, 9 and 12 are also tags the generator gives out. The request after
    // this one takes the neighbouring word and writes it with a leading #, so both spellings of a
    // tag are run.
    q.push_back(fmt::format(R"({{"tags":["{}"],"limit":100}})", kWords[i * 3]));
    q.push_back(
        fmt::format(R"({{"fts":"{}","tags":["#{}"],"limit":100}})", kWords[i], kWords[i * 3 + 1]));
  }
  for (int i = 0; i < 5; ++i) {  // 10 by property
    // This string does not pass through fmt, so its braces stand single; the next one does and
    // doubles them. That one names a key without a value.
    q.push_back(R"({"property":{"key":"status","value":"active"},"limit":100})");
    q.push_back(
        fmt::format(R"({{"fts":"{}","property":{{"key":"owner"}},"limit":100}})", kWords[i + 5]));
  }
  return q;
}

// Finds a command by name and runs its handler in this process, one request at a time. The table
// and the context are built once and serve every call, so their cost is in no figure.
class Runner {
 public:
  explicit Runner(const wiki::WikiIndex& index)
      : table_(wiki::search_command_entries()), context_(wiki::index_command_context(index)) {}

  // Milliseconds of one call; a failed call ends the bench.
  double call(std::string_view name, const std::string& key, const std::string& value) const {
    for (const wiki::CommandEntry& entry : table_) {
      if (entry.name != name) continue;
      wiki::CallPayload payload;
      payload.arguments = wiki::JsonValue::object();
      // The value is JSON text, parsed here before the clock starts: an object for the "query"
      // argument, an array for "filters".
      payload.arguments[key] = wiki::JsonValue::parse(value);
      const auto start = Clock::now();
      // Only the building of the arguments and the handler's run lie between the two clock
      // readings; the lookup and the check of the reply stay outside.
      wiki::CommandReply reply = entry.handler(context_, wiki::CommandArgs(name, payload));
      const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
      if (!reply.ok()) {
        std::fprintf(stderr, "%s %s failed: %s\n", std::string(name).c_str(), value.c_str(),
                     reply.error().c_str());
        std::exit(1);
      }
      return ms;
    }
    // Reached when the table has no command of that name; the bench ends with status 1 and prints
    // nothing.
    std::exit(1);
  }

  // With `slowest`, also the requests whose slowest round took longest,
  // slowest first: where a missed target comes from.
  Figures run(std::string_view name, const std::string& key, const std::vector<std::string>& values,
              int rounds, std::vector<std::pair<double, std::string>>* slowest = nullptr) const {
    // One untimed pass over all the requests, its times dropped, so that the rounds below do not
    // measure first reads. Values and rounds must both be at least one, because figures() reads
    // elements of the collected times.
    for (const std::string& v : values) call(name, key, v);  // warm-up
    std::vector<double> ms;
    std::vector<std::pair<double, std::string>> worst(values.size());
    // Each round goes through the whole list, so repeats of one request are spread over the run
    // instead of following one another.
    for (int r = 0; r < rounds; ++r) {
      for (size_t i = 0; i < values.size(); ++i) {
        ms.push_back(call(name, key, values[i]));
        // Keeps the request's longest time so far; the entry starts at 0, so the first round sets
        // it.
        worst[i] = {std::max(worst[i].first, ms.back()), values[i]};
      }
    }
    if (slowest) {
      // Pairs compare by time first, then by the request's text when times are equal.
      std::sort(worst.begin(), worst.end(), std::greater<>());
      *slowest = std::move(worst);
    }
    // All rounds go into one list. 100 times give p95 at sorted position 95; 4 requests in 5
    // rounds give 20 times and position 19, the last, so p95 equals max there.
    return figures(std::move(ms));
  }

 private:
  std::vector<wiki::CommandEntry> table_;
  wiki::CommandContext context_;
};

// The target is printed beside the figures for the reader to compare; nothing here fails when it
// is missed.
void print_row(int pages, const char* what, size_t requests, const Figures& f, double target) {
  std::printf("%7d  %-34s %9zu %9.2f %9.2f %9.2f %9.0f\n", pages, what, requests, f.p50, f.p95,
              f.max, target);
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  const int pages = argc > 1 ? std::atoi(argv[1]) : 10000;
  std::printf("cores: %u\n", std::thread::hardware_concurrency());
  std::string pattern = (fs::temp_directory_path() / "search-bench-XXXXXX").string();
  // mkdtemp writes the final name over the X's in place, so it needs the string's own writable
  // buffer.
  const fs::path root = mkdtemp(pattern.data());
  wiki::bench::write_synthetic_wiki(root.string(), pages);
  auto index = wiki::open_wiki_index_at(root);
  if (!index.ok()) {
    std::fprintf(stderr, "open failed: %s\n", index.error().display().c_str());
    return 1;
  }
  auto synced = sync_index(**index);
  if (!synced.ok()) {
    std::fprintf(stderr, "sync failed: %s\n", synced.error().display().c_str());
    return 1;
  }
  std::printf("%7s  %-34s %9s %9s %9s %9s %9s\n", "pages", "figure (ms)", "requests", "p50", "p95",
              "max", "target");
  const Runner runner(**index);
  const std::vector<std::string> unified = unified_queries();
  std::vector<std::pair<double, std::string>> slowest;
  // One round gives one time per request, 100 in all. The call to run fills `slowest` before the
  // row is printed, so the loop below can list the ten worst requests under it.
  print_row(pages, "wiki_search_unified, 100 queries", unified.size(),
            runner.run("wiki_search_unified", "query", unified, 1, &slowest), 50);
  for (size_t i = 0; i < std::min<size_t>(slowest.size(), 10); ++i) {
    std::printf("%52s %9.2f  %s\n", "slowest:", slowest[i].first, slowest[i].second.c_str());
  }
  // Each generated page sets status to active and owner to bench, so the first two filters match
  // widely, while no page sets the key "absent".
  const std::vector<std::string> properties = {
      R"([{"key":"status","value":"active"}])", R"([{"key":"owner"}])",
      R"([{"key":"status"},{"key":"owner","value":"bench"}])", R"([{"key":"absent"}])"};
  print_row(pages, "wiki_query_properties", properties.size(),
            runner.run("wiki_query_properties", "filters", properties, 5), 50);
  const std::vector<std::string> searches = {R"({"fts":"graph"})", R"({"fts":"Topic 00042"})",
                                             R"({"fts":"zebra"})", R"({"kind":"code"})",
                                             R"({"tags":["graph"]})"};
  print_row(pages, "wiki_search", searches.size(), runner.run("wiki_search", "query", searches, 5),
            50);
  std::error_code ec;
  // With the error code, a failed removal of the temporary wiki does not throw after the figures
  // are out.
  fs::remove_all(root, ec);
  return 0;
}
