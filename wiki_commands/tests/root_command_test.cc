/*
 * Checks how wiki_root settles on the folder it reports: a trimmed name from the environment or
 * from the caller, and a folder under HOME when that name is blank or not valid UTF-8. Asking for
 * the root must not create it.
 */
#include "wiki_commands/root_command.h"

#include <gtest/gtest.h>

#include "run_command.h"
#include "support/scratch_dir.h"

namespace wiki {
namespace {

using testing::ScopedEnv;

// The default context is made anew at each call, so a variable changed between two calls is seen.
std::string run_wiki_root(const CommandContext& context = process_command_context()) {
  return testing::run_command(root_command_entries(), context, "wiki_root");
}

TEST(WikiRootCommand, ReportsTheTrimmedEnvironmentRootOnEveryCall) {
  ScopedEnv root("TAVO_WIKI_ROOT", " \t/data/wiki one\n");
  EXPECT_EQ(run_wiki_root(), R"("/data/wiki one")");
  root.set("/data/\"quoted\"");
  EXPECT_EQ(run_wiki_root(), R"("/data/\"quoted\"")");
}

TEST(WikiRootCommand, BlankRootFallsBackToTheHomeFolder) {
  ScopedEnv root("TAVO_WIKI_ROOT", "  ");
  ScopedEnv home("HOME", "/home/someone");
  EXPECT_EQ(run_wiki_root(), R"("/home/someone/.kelvo/wiki")");
}

TEST(WikiRootCommand, ANamedRootReadsLikeTheEnvironmentAndOpensNothing) {
  ScopedEnv root("TAVO_WIKI_ROOT", "/from/the/environment");
  ScopedEnv home("HOME", "/home/someone");
  testing::ScratchDir dir;
  struct Case {
    std::string named;
    std::string shown;
  };
  // The blank and the invalid name fall back to HOME and not to TAVO_WIKI_ROOT, which is set here
  // to show the difference.
  const std::vector<Case> cases = {
      {" \t" + (dir.path() / "wiki").string() + "\n", "\"" + (dir.path() / "wiki").string() + "\""},
      {"  ", R"("/home/someone/.kelvo/wiki")"},
      {"caf\xe9", R"("/home/someone/.kelvo/wiki")"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(run_wiki_root(named_root_command_context(c.named)), c.shown) << c.named;
  }
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "wiki"));
}

}  // namespace
}  // namespace wiki
