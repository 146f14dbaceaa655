// call_bench: the wall time of one `diduraziv call wiki_root` on a small
// wiki, start to exit, as a script pays it: the median and the 90th
// percentile of many runs after a few warm ones, beside the floor of
// starting a process that does nothing.
#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "synthetic_wiki.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kPages = 20;
constexpr int kWarmRuns = 3;
constexpr int kRuns = 50;
constexpr double kTargetMs = 30;

// Runs `argv` to its end with its output discarded; gives the wall time in
// milliseconds, or a negative number when it did not exit with 0.
double timed_run(const std::vector<std::string>& argv) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  const auto start = Clock::now();
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? ms : -1;
}

struct Figure {
  double median_ms = 0;
  double p90_ms = 0;
  bool failed = false;
};

Figure measure(const std::vector<std::string>& argv) {
  for (int i = 0; i < kWarmRuns; ++i) timed_run(argv);
  std::vector<double> runs;
  for (int i = 0; i < kRuns; ++i) runs.push_back(timed_run(argv));
  Figure f;
  f.failed = std::any_of(runs.begin(), runs.end(), [](double ms) { return ms < 0; });
  std::sort(runs.begin(), runs.end());
  f.median_ms = runs[runs.size() / 2];
  f.p90_ms = runs[runs.size() * 9 / 10];
  return f;
}

void print_header() {
  std::printf("%7s  %-28s %6s %10s %10s %10s\n", "pages", "figure", "runs", "median ms", "p90 ms",
              "target ms");
}

void print_row(const char* what, const Figure& f, double target_ms = 0) {
  const std::string target = target_ms > 0 ? std::to_string(static_cast<int>(target_ms)) : "";
  std::printf("%7d  %-28s %6d %10.1f %10.1f %10s%s\n", kPages, what, kRuns, f.median_ms, f.p90_ms,
              target.c_str(), f.failed ? "  (a run failed)" : "");
  std::fflush(stdout);
}

}  // namespace

int main() {
  std::printf("cores: %u\n", std::thread::hardware_concurrency());
  print_header();
  std::string pattern = (fs::temp_directory_path() / "call-bench-XXXXXX").string();
  const fs::path base = mkdtemp(pattern.data());
  const fs::path root = base / "wiki";
  wiki::bench::write_synthetic_wiki(root.string(), kPages);
  // A configuration of its own, so the runs read nothing of this user's.
  setenv("TAVO_NOTES_CONFIG_DIR", (base / "config").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (base / "xdg").c_str(), 1);

  print_row("floor: start /bin/true", measure({"/bin/true"}));
  print_row("call wiki_root",
            measure({DIDURAZIV_EXE, "call", "--root", root.string(), "wiki_root"}), kTargetMs);

  std::error_code ec;
  fs::remove_all(base, ec);
  return 0;
}
