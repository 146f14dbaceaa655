#include "wiki_commands/root_command.h"

#include <gtest/gtest.h>

#include "support/scratch_dir.h"

namespace wiki {
namespace {

using testing::ScopedEnv;

std::string run_wiki_root() {
  CallPayload payload;
  CommandReply reply = wiki_root_command(CommandArgs("wiki_root", payload));
  return reply.ok() ? reply.value() : "error: " + reply.error();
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

}  // namespace
}  // namespace wiki
