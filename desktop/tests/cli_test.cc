/*
 * Turns lists of command line words into a mode or an error and compares each, as one line of
 * text, with a table. The words exclude the program's name, so an empty list is the plain start
 * that opens the window.
 */
#include "desktop/faces/cli.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace wiki {
namespace {

// A mode as one line of text, to compare cases in a table.
std::string shown(const Result<CliMode, std::string>& r) {
  // The whole usage text shrinks to one word, which keeps it apart from errors that name a bad
  // value.
  if (!r.ok()) return r.error() == usage_text() ? "usage" : "error: " + r.error();
  if (std::holds_alternative<WindowMode>(*r)) return "window";
  if (std::holds_alternative<HelpMode>(*r)) return "help";
  if (std::holds_alternative<VersionMode>(*r)) return "version";
  if (const CallMode* c = std::get_if<CallMode>(&*r))
    return "call root=" + c->root.value_or("-") + " command=" + c->command +
           " args=" + c->arguments;
  // std::get throws for any other alternative, so a new mode needs its own branch above this line.
  const ServeMode& s = std::get<ServeMode>(*r);
  return "serve root=" + s.root.value_or("-") + " port=" + std::to_string(s.port);
}

TEST(CommandLine, ModesAndTheirOptions) {
  struct Case {
    std::vector<std::string_view> args;
    std::string shown;
  };
  // Options count only before the command name; after it, --root is taken as the arguments text.
  // Ports run from 0 to 65535, so 65536 gets an error naming it, while a missing value gives
  // usage.
  const std::vector<Case> cases = {
      {{}, "window"},
      {{"call", "wiki_root"}, "call root=- command=wiki_root args="},
      {{"call", "--root", "/w", "wiki_read", R"({"page":"a.md"})"},
       R"(call root=/w command=wiki_read args={"page":"a.md"})"},
      {{"call", "wiki_read", "--root"}, "call root=- command=wiki_read args=--root"},
      {{"call"}, "usage"},
      {{"call", "--root"}, "usage"},
      {{"call", "--root", "/w"}, "usage"},
      {{"call", "--port", "1", "wiki_root"}, "usage"},
      {{"call", "wiki_read", "{}", "extra"}, "usage"},
      {{"serve"}, "serve root=- port=0"},
      {{"serve", "--port", "8080", "--root", "/w"}, "serve root=/w port=8080"},
      {{"serve", "--root", "/w", "--port", "0"}, "serve root=/w port=0"},
      {{"serve", "--port", "65536"}, "error: invalid port: 65536"},
      {{"serve", "--port", "-1"}, "error: invalid port: -1"},
      {{"serve", "--port", "80x"}, "error: invalid port: 80x"},
      {{"serve", "--port"}, "usage"},
      {{"serve", "extra"}, "usage"},
      {{"window"}, "usage"},
      {{"--help"}, "help"},
      {{"-h"}, "help"},
      {{"--version"}, "version"},
      {{"--help", "call"}, "usage"},
      {{"--version", "--root", "/w"}, "usage"},
  };
  for (const Case& c : cases) {
    // An empty list has no first word to print.
    EXPECT_EQ(shown(parse_command_line(c.args)), c.shown) << (c.args.empty() ? "" : c.args[0]);
  }
}

}  // namespace
}  // namespace wiki
