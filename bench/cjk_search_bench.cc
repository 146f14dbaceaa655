// cjk_search_bench: searching Chinese and Japanese text on generated wikis
// of 2,000 and 20,000 pages (cjk_wiki.h; other sizes as arguments). First
// the recall of the index: for every word of the wiki's vocabulary and a
// few runs that cross words, the blocks the search matches against those a
// plain substring scan of the blocks' text finds, beside what the word
// index alone matched. Then the unified search as the window sends it,
// through `diduraziv serve` over HTTP, and its block half alone: runs of
// one to six characters, runs with Latin words, absent runs, FTS syntax
// and a 5,000-character run, after one warm-up pass.
#include <fcntl.h>
#include <fmt/format.h>
#include <httplib.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "bench_checks.h"
#include "cjk_wiki.h"
#include "latency_figures.h"
#include "wiki_engine/handle/sync_index.h"
#include "wiki_engine/indexer/open_index.h"
#include "wiki_engine/json/value.h"
#include "wiki_engine/query/fts_query.h"
#include "wiki_engine/records/reindex_report.h"
#include "wiki_engine/store/engine.h"
#include "wiki_engine/util/unicode_words.h"

extern char** environ;

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using wiki::bench::checked;
using wiki::bench::die;

namespace {

using wiki::bench::Figures;
using wiki::bench::figures;

constexpr int kRounds = 5;

std::set<int64_t> rowids(wiki::Connection& conn, const std::string& sql, const std::string& text) {
  auto stmt = checked(conn.prepare(sql), "prepare");
  if (!stmt.bind(1, text).ok()) die("bind failed");
  std::set<int64_t> out;
  while (checked(stmt.step(), "step")) out.insert(checked(stmt.row().int64(0), "read"));
  return out;
}

size_t common(const std::set<int64_t>& a, const std::set<int64_t>& b) {
  size_t n = 0;
  for (int64_t x : a) n += b.count(x);
  return n;
}

struct Recall {
  size_t words = 0, holding = 0, found = 0, extra = 0, word_index = 0;
};

void print_recall(int pages, const char* what, const Recall& r) {
  std::printf("%7d  %-26s %6zu %10zu %10zu %8.2f%% %8zu %12.2f%%\n", pages, what, r.words,
              r.holding, r.found, r.holding ? 100.0 * r.found / r.holding : 100.0, r.extra,
              r.holding ? 100.0 * r.word_index / r.holding : 100.0);
}

// The index against the substring scan, by the length of the run.
void recall(int pages, const wiki::WikiIndex& index) {
  std::vector<std::string> runs = wiki::bench::cjk_words();
  for (const char* crossing : {"件压", "ルを", "数据库文件", "の設定", "的的"}) {
    runs.emplace_back(crossing);
  }
  auto conn = checked(index.connection(), "connection");
  Recall one, more;
  for (const std::string& run : runs) {
    const std::string terms = *wiki::fts_terms(run);
    const wiki::FullTextMatch match = wiki::split_full_text(terms);
    if (!match.runs || match.words) die("not a run alone: " + run);
    const auto truth =
        rowids(conn.get(), "SELECT rowid FROM blocks WHERE instr(content, ?) > 0", run);
    const auto found =
        rowids(conn.get(), "SELECT rowid FROM fts_cjk WHERE fts_cjk MATCH ?", *match.runs);
    const auto words = rowids(conn.get(), "SELECT rowid FROM fts WHERE fts MATCH ?", terms);
    Recall& r = wiki::count_chars(run) == 1 ? one : more;
    r.words += 1;
    r.holding += truth.size();
    r.found += common(found, truth);
    r.extra += found.size() - common(found, truth);
    r.word_index += common(words, truth);
  }
  std::printf("%7s  %-26s %6s %10s %10s %9s %8s %13s\n", "pages", "recall", "runs", "holding",
              "found", "recall", "extra", "word index");
  print_recall(pages, "runs of one character", one);
  print_recall(pages, "runs of two or more", more);
}

// `diduraziv serve` on the wiki, until destroyed.
class Serve {
 public:
  explicit Serve(const fs::path& root) {
    int out[2];
    if (pipe(out) != 0) die("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const std::string root_text = root.string();
    std::vector<char*> args = {const_cast<char*>(DIDURAZIV_EXE),
                               const_cast<char*>("serve"),
                               const_cast<char*>("--port"),
                               const_cast<char*>("0"),
                               const_cast<char*>("--root"),
                               const_cast<char*>(root_text.c_str()),
                               nullptr};
    if (posix_spawn(&pid_, args[0], &actions, nullptr, args.data(), environ) != 0) die("spawn");
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    std::string line;
    char c;
    while (read(out[0], &c, 1) == 1 && c != '\n') line += c;
    close(out[0]);
    // http://127.0.0.1:PORT/?token=TOKEN
    const size_t colon = line.rfind(':');
    const size_t slash = line.find('/', colon);
    const size_t token = line.find("token=");
    if (colon == std::string::npos || slash == std::string::npos || token == std::string::npos) {
      die("serve printed no address: " + line);
    }
    port_ = std::stoi(line.substr(colon + 1, slash - colon - 1));
    token_ = line.substr(token + 6);
  }
  ~Serve() {
    kill(pid_, SIGTERM);
    int status = 0;
    waitpid(pid_, &status, 0);
  }

  // Milliseconds of one command, reply read in full; a failed one ends the bench.
  double call(httplib::Client& client, const std::string& command, const std::string& body) const {
    const auto start = Clock::now();
    auto res =
        client.Post("/ipc/" + command, {{"X-Diduraziv-Token", token_}}, body, "application/json");
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    if (!res || res->status != 200) {
      die(fmt::format("{} {} failed: {}", command, body.substr(0, 80),
                      res ? res->body : "no reply"));
    }
    return ms;
  }

  int port() const { return port_; }

 private:
  pid_t pid_ = 0;
  int port_ = 0;
  std::string token_;
};

std::vector<std::string> queries() {
  std::vector<std::string> q;
  for (const char* text :
       {"文件",       "压缩",          "搜索",      "索引",         "笔记",       "页面",
        "系统",       "圧縮",          "検索",      "時間",         "設定",       "保存",
        "数据库",     "服务器",        "ファイル",  "データベース", "ユーザー",   "日本語",
        "システム",   "新しい",        "的",        "文",           "の",         "大",
        "を",         "件压",          "ルを",      "数据库文件",   "龍",         "龍虎",
        "graph 文件", "文件 ファイル", "note 圧縮", "zip 的",       "文件 OR \"", "NEAR(文件)",
        "文件*",      "ファイル/zip"}) {
    q.emplace_back(text);
  }
  std::string long_run;
  for (int i = 0; i < 2500; ++i) long_run += "文件";
  q.push_back(long_run);
  return q;
}

// The window's request, pages and blocks; with `blocks_only` the block
// half alone, which the pair index serves.
void timing(int pages, const Serve& serve, bool blocks_only) {
  httplib::Client client("127.0.0.1", serve.port());
  client.set_keep_alive(true);
  // As a browser's requests: without it the body, written after the
  // headers, waits for their acknowledgement, which the server delays.
  client.set_tcp_nodelay(true);
  const std::vector<std::string> texts = queries();
  auto body = [&](const std::string& text) {
    wiki::JsonValue args = {{"query", {{"fts", text}, {"limit", 50}}}};
    if (blocks_only) args["query"]["include_pages"] = false;
    return args.dump();
  };
  for (const std::string& t : texts) serve.call(client, "wiki_search_unified", body(t));
  std::vector<double> ms;
  std::vector<std::pair<double, std::string>> worst(texts.size());
  for (int r = 0; r < kRounds; ++r) {
    for (size_t i = 0; i < texts.size(); ++i) {
      ms.push_back(serve.call(client, "wiki_search_unified", body(texts[i])));
      worst[i] = {std::max(worst[i].first, ms.back()), texts[i]};
    }
  }
  const Figures f = figures(ms);
  std::printf("%7s  %-40s %9s %9s %9s %9s %9s\n", "pages", "serve (ms)", "requests", "p50", "p95",
              "max", "target");
  std::printf(
      "%7d  %-40s %9zu %9.2f %9.2f %9.2f %9s\n", pages,
      fmt::format("unified, {} queries{}", texts.size(), blocks_only ? ", blocks" : "").c_str(),
      ms.size(), f.p50, f.p95, f.max, "p95 <= 50");
  std::sort(worst.begin(), worst.end(), std::greater<>());
  for (size_t i = 0; i < 5; ++i) {
    std::printf("%58s %9.2f  %s\n", "slowest:", worst[i].first,
                worst[i].second.substr(0, 30).c_str());
  }
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<int> sizes;
  for (int i = 1; i < argc; ++i) sizes.push_back(std::atoi(argv[i]));
  if (sizes.empty()) sizes = {2000, 20000};
  std::printf("cores: %u\n", std::thread::hardware_concurrency());
  for (int pages : sizes) {
    std::string pattern = (fs::temp_directory_path() / "cjk-bench-XXXXXX").string();
    const fs::path dir = mkdtemp(pattern.data());
    const fs::path root = dir / "wiki";
    // Settings of its own, so that serve reads none of the user's.
    setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
    const auto stats = wiki::bench::write_cjk_wiki(root.string(), pages);
    {
      auto index = checked(wiki::open_wiki_index_at(root), "open");
      checked(sync_index(*index), "sync");
      std::printf("wiki: %d pages, %.1f MB, indexed\n", pages, stats.bytes / 1e6);
      recall(pages, *index);
    }
    {
      const Serve serve(root);
      timing(pages, serve, false);
      timing(pages, serve, true);
    }
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  return 0;
}
