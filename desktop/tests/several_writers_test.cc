// Several processes writing one wiki at once, as the window or `serve` and
// scripts using `call` do: each page's lock holds across processes, so the
// index ends up with the hash of the file that is on disk, a guarded write
// has exactly one winner, and no writer gives up with "database is locked".
#include <httplib.h>

#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/process.h"
#include "support/scratch_dir.h"
#include "support/serve_process.h"
#include "wiki_engine/edit/page_file_lock.h"
#include "wiki_engine/json/reader.h"
#include "wiki_engine/json/value.h"

namespace wiki {
namespace {

using testing::Background;
using testing::Finished;
using testing::run_to_end;
using testing::ScratchDir;

// The outcome of one write, from either face.
struct Answer {
  // For `call` this needs exit code 0 and exactly "null" as output; over HTTP it needs status 200.
  bool ok = false;
  std::string message;  // the failure text, or the HTTP body
};

// Each test gets a fresh root with one `serve` process on it, while call() starts another process
// per command on the same root. Writes through post() and write_by_call() therefore meet in the
// files and the index, not in shared memory.
class SeveralWriters : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::ServeProcess serve = testing::start_serve(root_.path());
    // A fatal failure in SetUp keeps the test body from running, so the tests can rely on the port
    // and token.
    ASSERT_TRUE(serve.process);
    server_ = std::move(serve.process);
    port_ = serve.port;
    token_ = serve.token;
  }

  Finished call(const std::string& command, const JsonValue& args) const {
    return run_to_end(
        {DIDURAZIV_EXE, "call", "--root", root_.path().string(), command, args.dump()});
  }

  Answer write_by_call(const JsonValue& args) const {
    Finished r = call("wiki_write", args);
    // On exit code 0 the message is the output, so an unexpected reply shows up in the failure
    // text.
    return {r.exit_code == 0 && r.out == "null\n", r.exit_code == 0 ? r.out : r.err};
  }

  Answer post(const std::string& command, const JsonValue& args) const {
    // A client per request, since several test threads post at the same time.
    httplib::Client client("127.0.0.1", port_);
    // Long enough for a write that has to queue behind others for the page's lock.
    client.set_read_timeout(std::chrono::seconds(60));
    auto r = client.Post(("/ipc/" + command).c_str(), {{"X-Diduraziv-Token", token_}}, args.dump(),
                         "application/json");
    // The result is empty when no HTTP response arrived at all, for instance on a refused
    // connection or a timeout.
    if (!r) return {false, "no answer"};
    return {r->status == 200, r->body};
  }

  std::string file_text(const std::string& page) const {
    // Binary mode keeps the bytes as they are; a file that cannot be opened gives an empty string.
    std::ifstream in(root_.path() / page, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  // The hash oracle: b3sum over the file as it is on disk.
  std::string b3sum(const std::string& page) const {
    // Computed by a separate program, so a mistake in the engine's own hashing cannot hide itself.
    Finished r = run_to_end({"/usr/bin/b3sum", "--no-names", (root_.path() / page).string()});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    return r.out.substr(0, r.out.find('\n'));
  }

  std::string indexed_hash(const std::string& page) const {
    Answer got = post("wiki_get_page", JsonValue{{"page", page}});
    EXPECT_TRUE(got.ok) << got.message;
    auto record = parse_json(got.message);
    // An empty string stands for a missing hash and differs from the digest b3sum prints, so the
    // comparison fails instead of the parse.
    if (!record.ok() || !record->contains("content_hash")) return "";
    return (*record)["content_hash"];
  }

  // Writer and round are in every line, so the whole text tells whose write is on disk. With 1500
  // lines it comes to roughly 50 kB, which gives concurrent writes time to overlap.
  static std::string text_of(const std::string& writer, int round, int lines) {
    std::string text;
    for (int line = 0; line < lines; ++line) {
      text += writer + " round " + std::to_string(round) + " line " + std::to_string(line) + "\n";
    }
    return text;
  }

  // Declared before server_ and so destroyed after it: the folder's owner outlasts the server's.
  ScratchDir root_;
  std::unique_ptr<Background> server_;
  int port_ = 0;
  std::string token_;
};

TEST_F(SeveralWriters, AWriteWaitsWhileAnotherProcessHoldsThePageLock) {
  const std::string page = "pages/held.md";
  std::optional<PageFileLock> held;
  {
    // The lock is taken under another spelling of the same path; it must still block a writer that
    // names pages/held.md.
    auto taken = lock_page_file(root_.path(), "pages/./held.md");
    ASSERT_TRUE(taken.ok()) << taken.error().display();
    // Moved into the optional so the lock outlives this block and can be released at a chosen
    // moment.
    held.emplace(std::move(taken).value());
  }
  JsonValue args = {{"page", page}, {"content", "written\n"}};
  Background writer(
      {DIDURAZIV_EXE, "call", "--root", root_.path().string(), "wiki_write", args.dump()});
  // No line within 1.5 seconds means the writer is still waiting, and the missing file shows that
  // it takes the lock before it writes.
  EXPECT_EQ(writer.read_line(std::chrono::milliseconds(1500)), std::nullopt);
  EXPECT_FALSE(std::filesystem::exists(root_.path() / page));
  // Releases the lock; only now can the writer finish and print its "null".
  held.reset();
  EXPECT_EQ(writer.read_line(std::chrono::seconds(60)), "null");
  EXPECT_EQ(file_text(page), "written\n");
  EXPECT_EQ(indexed_hash(page), b3sum(page));
}

TEST_F(SeveralWriters, ServeAndCallWritersLeaveEachPageIndexedWithItsFilesHash) {
  const std::vector<std::string> pages = {"pages/p0.md", "pages/p1.md", "pages/p2.md"};
  for (int round = 0; round < 20; ++round) {
    // Sized before the threads start: each one fills its own slot, p * 2 + face, so `call` on page
    // 1 writes slot 3 of 6 and no mutex is needed.
    std::vector<Answer> answers(pages.size() * 2);
    std::vector<std::thread> writers;
    for (size_t p = 0; p < pages.size(); ++p) {
      for (int face = 0; face < 2; ++face) {
        // p and face change as the loops go on and are copied; the rest is captured by reference
        // and lives until the join.
        writers.emplace_back([&, p, face] {
          const std::string who = (face ? "call " : "serve ") + pages[p];
          JsonValue args = {{"page", pages[p]}, {"content", text_of(who, round, 1500)}};
          answers[p * 2 + face] = face ? write_by_call(args) : post("wiki_write", args);
        });
      }
    }
    for (std::thread& t : writers) t.join();
    for (const Answer& a : answers) {
      EXPECT_TRUE(a.ok) << "round " << round << ": " << a.message;
      EXPECT_EQ(a.message.find("database is locked"), std::string::npos) << a.message;
    }
    for (const std::string& page : pages) {
      // Either writer may come last, so no text is expected, only agreement: a hash stored outside
      // the page's lock could describe the other writer's file.
      EXPECT_EQ(indexed_hash(page), b3sum(page)) << "round " << round << " " << page;
    }
  }
}

TEST_F(SeveralWriters, GuardedCallWritersWithOneExpectedHashHaveOneWinner) {
  const std::string page = "pages/guarded.md";
  ASSERT_TRUE(write_by_call(JsonValue{{"page", page}, {"content", "start\n"}}).ok);
  constexpr int kWriters = 4;
  for (int round = 0; round < 10; ++round) {
    // Read once before the writers start, so all four carry the same hash; the first write to land
    // changes it and the other three must be refused.
    const std::string expected = indexed_hash(page);
    std::vector<Answer> answers(kWriters);
    std::vector<std::string> texts(kWriters);
    std::vector<std::thread> writers;
    for (int w = 0; w < kWriters; ++w) {
      texts[w] = text_of("writer " + std::to_string(w), round, 1500);
      writers.emplace_back([&, w] {
        answers[w] = write_by_call(
            JsonValue{{"page", page}, {"content", texts[w]}, {"expectedHash", expected}});
      });
    }
    for (std::thread& t : writers) t.join();
    int winners = 0;
    for (int w = 0; w < kWriters; ++w) {
      if (answers[w].ok) {
        winners += 1;
        // Holds whenever it is read after the join, because a refused writer must leave the file
        // alone.
        EXPECT_EQ(file_text(page), texts[w]) << "round " << round;
      } else {
        EXPECT_EQ(
            answers[w].message.rfind(
                "content hash mismatch for " + page + ": expected " + expected + ", current ", 0),
            0u)
            << answers[w].message;
      }
    }
    EXPECT_EQ(winners, 1) << "round " << round;
    EXPECT_EQ(indexed_hash(page), b3sum(page)) << "round " << round;
  }
}

// Writers killed in the middle of their writes leave temporary files beside
// the page; the next start removes them.
TEST(KilledWriters, NextStartLeavesNoTempFile) {
  // No server runs while the writers are killed; it is started afterwards, since its start-up is
  // what cleans the folder.
  ScratchDir root;
  const std::filesystem::path folder = root.path() / "pages";
  std::string text;
  for (int line = 0; line < 3000; ++line) text += "a line that makes the write take a while\n";
  const JsonValue args = {{"page", "pages/killed.md"}, {"content", text}};
  auto temp_files = [&] {
    std::vector<std::string> names;
    std::error_code ec;
    // With the error code, a folder that does not exist yet gives an empty list instead of an
    // exception.
    for (const auto& e : std::filesystem::directory_iterator(folder, ec)) {
      const std::string name = e.path().filename();
      if (name.find(".tmp-") != std::string::npos) names.push_back(name);
    }
    return names;
  };
  for (int round = 0; round < 30; ++round) {
    Background writer(
        {DIDURAZIV_EXE, "call", "--root", root.path().string(), "wiki_write", args.dump()});
    // The delay grows from 10 ms to 213 ms over the 30 rounds, so the kills land at different
    // points of a write. SIGKILL leaves the process no chance to tidy up.
    std::this_thread::sleep_for(std::chrono::milliseconds(10 + round * 7));
    ::kill(writer.pid(), SIGKILL);
  }
  testing::ServeProcess serve = testing::start_serve(root.path());
  ASSERT_TRUE(serve.process);
  // The start-up sync runs beside the first requests: give it time.
  for (int i = 0; i < 200 && !temp_files().empty(); ++i) {
    // Polls for up to 20 seconds and stops as soon as the folder holds no temporary file.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_EQ(temp_files(), std::vector<std::string>{});
}

}  // namespace
}  // namespace wiki
