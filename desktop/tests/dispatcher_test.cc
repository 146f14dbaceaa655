// The dispatcher over a table of test commands: exact name matching, where
// each kind runs, and every call answered once, concurrently.
#include "desktop/channel/dispatcher.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "wiki_commands/args.h"
#include "wiki_commands/reply.h"

namespace wiki {
namespace {

using std::chrono::seconds;

// Drives Dispatcher with small command tables whose replies reveal how they were run: the
// command's name, its thread or the root of its context. invoke returns false for the unknown
// names tried here and leaves the call with its owner, while call_and_wait gives a not-found error
// for them. Inline commands finish inside invoke; tasks go to a pool whose size is the last
// constructor argument. Tests that need tasks to overlap hold them with condition variables and
// deadlines, not sleeps.
std::string shown(const CommandReply& r) { return r.ok() ? r.value() : "error: " + r.error(); }

// No engine: these commands never ask for one. The root names the context.
CommandContext test_context(const std::string& root = "/test/root") {
  // The second callback copies root, because the reference may be to the default argument, which
  // is gone once this function has returned.
  return CommandContext(
      []() -> Result<const WikiIndex*, std::string> {
        return failure(std::string("no engine in this test"));
      },
      [root]() -> WikiResult<std::filesystem::path> { return std::filesystem::path(root); });
}

// The command's own name, from the task that runs it.
CommandReply echo_name(const CommandContext&, const CommandArgs& args) {
  // The reply is JSON, so the expected texts in the tests carry their own double quotes.
  return ipc_response(std::string(args.command()));
}

// The two names of 14 bytes differ only in their last one, so a match on length or on a prefix
// would answer with the wrong name.
std::vector<CommandEntry> echo_table() {
  return {
      {"test_cmd", CommandRun::kTask, echo_name},                   // 8, the shortest
      {"test_echo_name", CommandRun::kTask, echo_name},             // 14
      {"test_echo_nam2", CommandRun::kTask, echo_name},             // 14, same length
      {"test_inline_echo", CommandRun::kInline, echo_name},         // 16
      {"test_twenty_five_chars_ok", CommandRun::kTask, echo_name},  // 25, the longest
  };
}

TEST(Dispatcher, MatchesNamesExactly) {
  Dispatcher dispatcher(echo_table(), test_context(), 4);
  struct Case {
    const char* name;
    std::string shown;
  };
  // The unknown names are near misses: other case, a space at either end, one byte more or less,
  // or a different last byte. The error repeats the name untrimmed, which is why some texts have
  // two spaces in a row.
  const std::vector<Case> cases = {
      {"test_cmd", R"("test_cmd")"},
      {"test_echo_name", R"("test_echo_name")"},
      {"test_echo_nam2", R"("test_echo_nam2")"},
      {"test_inline_echo", R"("test_inline_echo")"},
      {"test_twenty_five_chars_ok", R"("test_twenty_five_chars_ok")"},
      {"Test_echo_name", "error: Command Test_echo_name not found"},
      {"TEST_ECHO_NAME", "error: Command TEST_ECHO_NAME not found"},
      {"test_echo_name ", "error: Command test_echo_name  not found"},
      {" test_echo_name", "error: Command  test_echo_name not found"},
      {"test_echo_names", "error: Command test_echo_names not found"},
      {"test_echo_nam", "error: Command test_echo_nam not found"},
      {"test_echo_nam3", "error: Command test_echo_nam3 not found"},
      {"test_cm", "error: Command test_cm not found"},
      {"test_twenty_five_chars_ok_", "error: Command test_twenty_five_chars_ok_ not found"},
      {"test_twenty_five_chars_o", "error: Command test_twenty_five_chars_o not found"},
      {"", "error: Command  not found"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(shown(call_and_wait(dispatcher, c.name, {})), c.shown) << "[" << c.name << "]";
}

TEST(Dispatcher, RefusesNamesOutsideTheLengthRangeWithoutTouchingTheCall) {
  Dispatcher dispatcher(echo_table(), test_context(), 4);
  // 7 and 26 lie just outside the range of 8 to 25, while 24 is inside it but matches no entry's
  // length. The last name is built with an explicit size of 10, so it keeps its zero byte; read as
  // a C string it would be test_cmd, which exists.
  for (std::string name : {std::string(7, 'x'), std::string(24, 'x'), std::string(26, 'x'),
                           std::string("test_cmd\0x", 10)}) {
    bool answered = false;
    CommandCall call{name, {}, [&answered](CommandReply) { answered = true; }};
    EXPECT_FALSE(dispatcher.invoke(call)) << name;
    EXPECT_FALSE(answered);
    // The refused call must not have been moved from, so that the caller can still answer it.
    EXPECT_EQ(call.name, name);
    EXPECT_TRUE(static_cast<bool>(call.answer));
  }
}

TEST(Dispatcher, InlineCommandsRunOnTheCallersThreadAndTasksOnAWorker) {
  // Needs no lock: the inline command writes it on this thread, and the task writes it before
  // giving the reply that call_and_wait waits for.
  std::thread::id seen;
  auto record_thread = [&seen](const CommandContext&, const CommandArgs&) -> CommandReply {
    seen = std::this_thread::get_id();
    return ipc_null_response();
  };
  Dispatcher dispatcher({{"test_inline", CommandRun::kInline, record_thread},
                         {"test_task_", CommandRun::kTask, record_thread}},
                        test_context(), 4);
  bool answered = false;
  CommandCall call{"test_inline", {}, [&answered](CommandReply) { answered = true; }};
  ASSERT_TRUE(dispatcher.invoke(call));
  EXPECT_TRUE(answered);  // before invoke returned
  EXPECT_EQ(seen, std::this_thread::get_id());

  EXPECT_EQ(shown(call_and_wait(dispatcher, "test_task_", {})), "null");
  EXPECT_NE(seen, std::this_thread::get_id());
}

TEST(Dispatcher, TaskReadsItsArgumentsFromTheCall) {
  auto read_page = [](const CommandContext&, const CommandArgs& args) -> CommandReply {
    // On a missing key the macro returns the error from the lambda, and that error becomes the
    // reply.
    WIKI_ASSIGN_OR_RETURN(std::string page, args.text("page"));
    return ipc_response(page);
  };
  Dispatcher dispatcher({{"test_read_page", CommandRun::kTask, read_page}}, test_context(), 4);
  CallPayload payload;
  payload.arguments = {{"page", "a.md"}};
  EXPECT_EQ(shown(call_and_wait(dispatcher, "test_read_page", payload)), R"("a.md")");
  EXPECT_EQ(shown(call_and_wait(dispatcher, "test_read_page", {})),
            "error: invalid args `page` for command `test_read_page`: command test_read_page "
            "missing required key page");
}

TEST(Dispatcher, HandsItsContextToInlineCommandsAndTasks) {
  auto root = [](const CommandContext& context, const CommandArgs&) -> CommandReply {
    return ipc_response(context.root()->string());
  };
  Dispatcher dispatcher({{"test_inline_root", CommandRun::kInline, root},
                         {"test_task_root", CommandRun::kTask, root}},
                        test_context("/wiki/one"), 2);
  // Inline commands and tasks take different routes to their handler, so the root is checked on
  // both.
  for (const char* name : {"test_inline_root", "test_task_root"})
    EXPECT_EQ(shown(call_and_wait(dispatcher, name, {})), R"("/wiki/one")") << name;
}

// A gate that tasks wait at until it opens, with a deadline so that a
// fault fails the test instead of hanging it.
class Gate {
 public:
  // The gate never closes again, so a task that arrives after this call passes without waiting.
  void open() {
    std::lock_guard<std::mutex> lock(mu_);
    open_ = true;
    cv_.notify_all();
  }
  bool wait() {
    std::unique_lock<std::mutex> lock(mu_);
    // The condition covers wake-ups without cause and a gate opened before the wait began. The
    // result is false only if the gate is still shut after ten seconds.
    return cv_.wait_for(lock, seconds(10), [this] { return open_; });
  }

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  bool open_ = false;
};

TEST(Dispatcher, ASlowTaskLeavesTheOtherWorkersToAnswer) {
  // Shared with the handler, so the gate lives as long as the command that waits on it.
  auto gate = std::make_shared<Gate>();
  auto slow = [gate](const CommandContext&, const CommandArgs&) -> CommandReply {
    return gate->wait() ? ipc_null_response() : "\"gate never opened\"";
  };
  // Needs at least two workers. With one, the first echo would queue behind the slow task until
  // the gate's deadline ran out.
  Dispatcher dispatcher({{"test_slow_call", CommandRun::kTask, slow},
                         {"test_echo_name", CommandRun::kTask, echo_name}},
                        test_context(), default_worker_count());
  std::atomic<bool> slow_answered = false;
  answer_call(dispatcher,
              {"test_slow_call", {}, [&slow_answered](CommandReply) { slow_answered = true; }});
  for (int i = 0; i < 20; ++i)
    EXPECT_EQ(shown(call_and_wait(dispatcher, "test_echo_name", {})), R"("test_echo_name")");
  // Twenty later calls have been answered while the first is still held at the gate.
  EXPECT_FALSE(slow_answered);
  gate->open();
}

TEST(Dispatcher, TasksRunTogetherAndEachIsAnsweredOnce) {
  // Also the size of the pool: with fewer workers the tasks could never all be running together,
  // and each would wait out its deadline.
  constexpr int kTogether = 4;
  std::mutex mu;
  std::condition_variable cv;
  int running = 0;
  // Each task waits until kTogether of them are running at the same time.
  auto meet = [&](const CommandContext&, const CommandArgs&) -> CommandReply {
    std::unique_lock<std::mutex> lock(mu);
    // The count is never lowered. The first four tasks bring it to 4, and the remaining 196 then
    // pass without waiting.
    ++running;
    cv.notify_all();
    // Waiting releases the mutex, which lets the other tasks in to raise the count.
    bool met = cv.wait_for(lock, seconds(10), [&] { return running >= kTogether; });
    return ipc_response(met);
  };
  std::vector<std::atomic<int>> answers(200);
  std::vector<std::atomic<int>> met(answers.size());
  {
    // The inner block ends the dispatcher's life before the tallies are read; they are declared
    // outside it because answers still arrive while it shuts down.
    Dispatcher dispatcher({{"test_meet_up", CommandRun::kTask, meet}}, test_context(), kTogether);
    std::vector<std::thread> callers;
    for (int t = 0; t < 4; ++t) {
      callers.emplace_back([&, t] {
        // Caller 1 takes 1, 5, 9 and so on up to 197. Each of the four makes 50 calls, and no
        // index is used twice.
        for (std::size_t i = t; i < answers.size(); i += 4) {
          CommandCall call;
          call.name = "test_meet_up";
          // The index is copied because the loop moves on before the answer arrives.
          call.answer = [&, i](CommandReply r) {
            ++answers[i];
            if (r.ok() && r.value() == "true") ++met[i];
          };
          answer_call(dispatcher, std::move(call));
        }
      });
    }
    // Joining the callers shows only that the calls were handed over, not that they were answered.
    for (std::thread& c : callers) c.join();
  }  // the pool finishes every queued task before it goes
  for (std::size_t i = 0; i < answers.size(); ++i) {
    // Exactly one: 0 would be a lost answer and 2 a repeated one.
    EXPECT_EQ(answers[i], 1) << i;
    EXPECT_EQ(met[i], 1) << i;
  }
}

}  // namespace
}  // namespace wiki
