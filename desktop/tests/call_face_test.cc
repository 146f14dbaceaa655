// `diduraziv call` run as a process: what lands on standard output and
// standard error, and the exit code.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/process.h"
#include "support/scratch_dir.h"

namespace wiki {
namespace {

using testing::Finished;
using testing::run_to_end;
using testing::ScratchDir;

// Takes the list by value, so putting the program's path in front changes only this copy.
Finished diduraziv(std::vector<std::string> args) {
  args.insert(args.begin(), DIDURAZIV_EXE);
  return run_to_end(args);
}

TEST(CallFace, ResultGoesToStandardOutputAlone) {
  ScratchDir root;
  Finished r = diduraziv({"call", "--root", root.path().string(), "wiki_root"});
  EXPECT_EQ(r.exit_code, 0);
  // The reply is JSON text, so the path arrives in quotes, with one newline after it.
  EXPECT_EQ(r.out, "\"" + root.path().string() + "\"\n");
  EXPECT_EQ(r.err, "");
}

TEST(CallFace, FailuresGoToStandardErrorWithExitCodeOne) {
  ScratchDir root;
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  // Command names are matched by exact case, so WIKI_ROOT is unknown although wiki_root exists.
  const std::vector<Case> cases = {
      {{"wiki_no_such_command"}, "Command wiki_no_such_command not found\n"},
      {{"WIKI_ROOT"}, "Command WIKI_ROOT not found\n"},
      {{"wiki_root", "{\"a\":"},
       "invalid JSON arguments: EOF while parsing a value at line 1 column 5\n"},
      {{"wiki_root", "[]"}, "JSON arguments must be an object\n"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"call", "--root", root.path().string()};
    // The root option has to stand before the command name, so each case's words are appended
    // after it.
    args.insert(args.end(), c.args.begin(), c.args.end());
    Finished r = diduraziv(args);
    EXPECT_EQ(r.exit_code, 1) << c.args[0];
    EXPECT_EQ(r.out, "") << c.args[0];
    EXPECT_EQ(r.err, c.err) << c.args[0];
  }
}

TEST(CallFace, ABadCommandLineShowsUsage) {
  Finished bad = diduraziv({"call"});
  EXPECT_EQ(bad.exit_code, 2);
  EXPECT_EQ(bad.out, "");
  // rfind with position 0 matches only at the start of the text. Exit code 2 sets a bad command
  // line apart from a failed command, which gives 1.
  EXPECT_EQ(bad.err.rfind("usage: diduraziv", 0), 0u) << bad.err;
}

}  // namespace
}  // namespace wiki
