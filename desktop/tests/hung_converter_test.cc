// A doc2md that never answers, run by the real executable: its probe and
// its conversion end at their time limits, however many imports wait on it
// `serve` keeps answering the other commands, and no converter process (nor
// one it started) outlives the application.
#include <httplib.h>
#include <signal.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/process.h"
#include "support/scratch_dir.h"
#include "support/serve_process.h"
#include "wiki_engine/json/value.h"

namespace wiki::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Alive unless gone or a zombie nobody reaped yet.
bool alive(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  if (text.empty()) return false;
  const std::size_t state = text.rfind(')');
  return state == std::string::npos || text.substr(state + 2, 1) != "Z";
}

class HungConverter : public ::testing::Test {
 protected:
  // A doc2md that hangs in its probe, in its conversion, or in both; each
  // hanging run writes its own pid and its child's, and waits for the child.
  void install(bool probe_hangs) const {
    const std::string hang = "echo $$ >> '" + pids_file().string() +
                             "'; sleep 1000 & echo $! >> '" + pids_file().string() + "'; wait\n";
    std::ofstream(script()) << "#!/bin/sh\n"
                            << "if [ \"$1\" = --version ]; then\n"
                            << (probe_hangs ? hang : "exit 0\n") << "fi\n"
                            << hang;
    fs::permissions(script(), fs::perms::owner_all);
  }
  fs::path script() const { return tools_.path() / "doc2md"; }
  fs::path pids_file() const { return tools_.path() / "pids"; }
  std::vector<pid_t> pids() const {
    std::ifstream in(pids_file());
    std::vector<pid_t> out;
    for (pid_t pid; in >> pid;) out.push_back(pid);
    return out;
  }
  fs::path source(int n) const {
    const fs::path path = sources_.path() / ("doc-" + std::to_string(n) + ".pdf");
    std::ofstream(path) << "%PDF-1.4 not really a document " << n << "\n";
    return path;
  }
  std::string import_arguments(int n) const {
    return JsonValue{{"sourcePath", source(n).string()}}.dump();
  }
  // True once no process a hanging run started is alive, waiting at most
  // `bound` for the system to take them down.
  bool none_alive_within(std::chrono::seconds bound) const {
    const auto until = std::chrono::steady_clock::now() + bound;
    for (;;) {
      bool any = false;
      for (pid_t pid : pids()) any = any || alive(pid);
      if (!any) return true;
      if (std::chrono::steady_clock::now() > until) return false;
      std::this_thread::sleep_for(20ms);
    }
  }

  ScratchDir root_, tools_, sources_;
  ScopedEnv doc2md_{"DOC2MD_COMMAND", script().c_str()};
};

// Each hang ends at its limit and the import goes on to the built-in
// readers (which this stand-in document defeats too, so it answers the
// failure of them all).
TEST_F(HungConverter, ProbeAndConversionEndAtTheirLimits) {
  const struct {
    const char* what;
    bool probe_hangs;
    const char* limit_variable;
    const char* logged;
  } cases[] = {
      {"probe", true, "DIDURAZIV_PROBE_TIMEOUT_MS",
       "doc2md extraction failed: doc2md is not available"},
      {"conversion", false, "DIDURAZIV_CONVERTER_TIMEOUT_MS",
       "doc2md extraction failed: doc2md extraction failed: no answer within 300 ms; stopped"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(pids_file());
    install(c.probe_hangs);
    ScopedEnv limit(c.limit_variable, "300");
    Finished r = run_to_end({DIDURAZIV_EXE, "call", "--root", root_.path().string(), "wiki_import",
                             import_arguments(c.probe_hangs ? 0 : 1)});
    EXPECT_NE(r.err.find(c.logged), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("All extraction methods failed for: "), std::string::npos) << r.err;
    EXPECT_FALSE(pids().empty());
    EXPECT_TRUE(none_alive_within(10s));
  }
}

// Eight imports stuck in doc2md at once (no limit comes to their rescue):
// reads and writes are still answered, and stopping serve ends the stuck
// converters and their children.
TEST_F(HungConverter, StuckImportsLeaveServeAnsweringAndEndWithIt) {
  install(false);
  ServeProcess serve = start_serve(root_.path());
  ASSERT_TRUE(serve.process);
  const httplib::Headers token = {{"X-Diduraziv-Token", serve.token}};

  std::vector<int> import_status(8, 0);
  std::vector<std::thread> imports;
  for (int i = 0; i < 8; ++i) {
    imports.emplace_back([&, i] {
      httplib::Client client("127.0.0.1", serve.port);
      client.set_read_timeout(120s);  // answered only once serve stops
      auto r = client.Post("/ipc/wiki_import", token, import_arguments(i), "application/json");
      import_status[i] = r ? r->status : -1;
    });
  }
  // Stuck: some imports have their converter running.
  const auto until = std::chrono::steady_clock::now() + 20s;
  while (pids().size() < 2 && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(20ms);
  ASSERT_GE(pids().size(), 2u);

  httplib::Client client("127.0.0.1", serve.port);
  client.set_read_timeout(10s);
  const struct {
    const char* command;
    std::string arguments;
  } calls[] = {
      {"wiki_root", "{}"},
      {"wiki_write", R"({"page":"pages/while-stuck.md","content":"# While stuck\n"})"},
      {"wiki_list_pages", "{}"},
  };
  for (const auto& c : calls) {
    auto r = client.Post(std::string("/ipc/") + c.command, token, c.arguments, "application/json");
    ASSERT_TRUE(r) << c.command << ": " << httplib::to_string(r.error());
    EXPECT_EQ(r->status, 200) << c.command << ": " << r->body;
  }

  EXPECT_EQ(serve.process->stop(), 0);
  for (auto& t : imports) t.join();
  EXPECT_TRUE(none_alive_within(10s));
  // Every import was answered: each one's converter was ended, and the
  // built-in readers then refuse the stand-in document.
  for (int status : import_status) EXPECT_EQ(status, 400);
}

// A call stopped while its import waits on doc2md takes the converter
// and its children with it.
TEST_F(HungConverter, AStoppedCallEndsItsConverter) {
  install(false);
  Background call(
      {DIDURAZIV_EXE, "call", "--root", root_.path().string(), "wiki_import", import_arguments(0)});
  const auto until = std::chrono::steady_clock::now() + 20s;
  while (pids().size() < 2 && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(20ms);
  ASSERT_GE(pids().size(), 2u);
  EXPECT_EQ(call.stop(), 1);
  EXPECT_TRUE(none_alive_within(10s));
}

}  // namespace
}  // namespace wiki::testing
