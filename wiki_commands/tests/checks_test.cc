/*
 * Checks the two path checks by table: page_arg, which gives back a cleaned page id, and
 * validate_wiki_path_arg, which just accepts or refuses. The outcome overloads flatten both kinds
 * of result to one string, so a row needs a single expected text.
 */
#include "wiki_commands/checks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace wiki {
namespace {

std::string outcome(const Result<void, std::string>& r) { return r.ok() ? "ok" : r.error(); }
std::string outcome(const Result<std::string, std::string>& r) { return r.ok() ? *r : r.error(); }

// A page passes as the id the index stores it under, or fails with the
// engine error's display text.
TEST(CommandChecks, PageArgumentIsTheStoredIdOrTheEnginesRefusal) {
  // Cleaning turns backslashes into slashes and drops "." parts and doubled slashes, but keeps the
  // case of the extension. A refusal quotes the page as it was sent.
  struct Case {
    const char* page;
    std::string outcome;
  };
  const std::vector<Case> cases = {
      {"notes/a.md", "notes/a.md"},
      {"./notes/a.MD", "notes/a.MD"},
      {"notes\\a.md", "notes/a.md"},
      {"notes//sub\\.\\a.md", "notes/sub/a.md"},
      {"../a.md", "other: invalid page path: ../a.md"},
      {"/a.md", "other: invalid page path: /a.md"},
      {"C:a.md", "other: invalid page path: C:a.md"},
      {"notes/a.txt", "other: page must be a markdown file: notes/a.txt"},
      // Not trimmed.
      {" a.md ", "other: page must be a markdown file:  a.md "},
  };
  for (const Case& c : cases) EXPECT_EQ(outcome(page_arg(c.page)), c.outcome) << c.page;
}

// The empty path must pass: the graph command checks a scope of slashes alone as an empty one.
TEST(CommandChecks, WikiPathArgumentNamesItsLabel) {
  struct Case {
    const char* path;
    std::string outcome;
  };
  const std::vector<Case> cases = {
      {"", "ok"},
      {"./daily/.", "ok"},
      {"../x", "invalid wiki graph scope: ../x"},
      {"a/../../x", "invalid wiki graph scope: a/../../x"},
      {"/etc", "invalid wiki graph scope: /etc"},
      {"C:\\x", "invalid wiki graph scope: C:\\x"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(outcome(validate_wiki_path_arg(c.path, "wiki graph scope")), c.outcome) << c.path;
}

}  // namespace
}  // namespace wiki
