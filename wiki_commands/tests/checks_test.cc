#include "wiki_commands/checks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace wiki {
namespace {

std::string outcome(const Result<void, std::string>& r) { return r.ok() ? "ok" : r.error(); }

TEST(CommandChecks, PageArgumentCarriesTheEngineErrorsDisplayText) {
  struct Case {
    const char* page;
    std::string outcome;
  };
  const std::vector<Case> cases = {
      {"notes/a.md", "ok"},
      {"./notes/a.MD", "ok"},
      {"../a.md", "other: invalid page path: ../a.md"},
      {"/a.md", "other: invalid page path: /a.md"},
      {"C:a.md", "other: invalid page path: C:a.md"},
      {"notes/a.txt", "other: page must be a markdown file: notes/a.txt"},
      // Not trimmed.
      {" a.md ", "other: page must be a markdown file:  a.md "},
  };
  for (const Case& c : cases) EXPECT_EQ(outcome(validate_page_arg(c.page)), c.outcome) << c.page;
}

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
