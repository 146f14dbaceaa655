/*
 * Checks that ensure_wiki_root trims its argument, creates the folder and publishes the path in
 * TAVO_WIKI_ROOT, and that a refused root leaves the variable unset. Both tests work in a scratch
 * folder and start with the variable unset, so a value seen later can only come from the call.
 */
#include "desktop/settings/wiki_root.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "support/scratch_dir.h"

namespace wiki {
namespace {

using testing::ScopedEnv;
using testing::ScratchDir;
namespace fs = std::filesystem;

TEST(EnsureWikiRoot, CreatesTheTrimmedRootAndPublishesIt) {
  ScratchDir scratch;
  ScopedEnv env("TAVO_WIKI_ROOT", nullptr);
  // Neither "deep" nor "my wiki" exists yet, so missing parents must be created too.
  const fs::path root = scratch.path() / "deep" / "my wiki";
  ASSERT_TRUE(ensure_wiki_root("  " + root.string() + "\u3000").ok());
  EXPECT_TRUE(fs::is_directory(root));
  EXPECT_STREQ(std::getenv("TAVO_WIKI_ROOT"), root.c_str());

  // An existing folder is fine.
  ASSERT_TRUE(ensure_wiki_root(root.string()).ok());
}

TEST(EnsureWikiRoot, RefusesBlankRootsAndRootsItCannotCreate) {
  ScratchDir scratch;
  ScopedEnv env("TAVO_WIKI_ROOT", nullptr);
  // A regular file blocks both ways: it cannot serve as the root itself, and no folder can be made
  // below it.
  const fs::path file = scratch.path() / "taken";
  std::ofstream(file) << "x";

  struct Case {
    std::string root;
    std::string prefix;
  };
  // The last root starts with a space that its expected message lacks, since errors name the
  // trimmed path.
  const Case cases[] = {
      {"", "wiki root cannot be empty"},
      {" \t\u00a0\n", "wiki root cannot be empty"},
      {file.string(), "failed to create wiki root " + file.string() + ": "},
      {" " + (file / "below").string(),
       "failed to create wiki root " + (file / "below").string() + ": "},
  };
  for (const Case& c : cases) {
    Result<void, std::string> r = ensure_wiki_root(c.root);
    ASSERT_FALSE(r.ok()) << c.root;
    EXPECT_EQ(r.error().rfind(c.prefix, 0), 0u) << r.error();
    // The operating system's text follows the root.
    if (r.error() != "wiki root cannot be empty") {
      EXPECT_NE(r.error().find("(os error "), std::string::npos) << r.error();
    }
  }
  EXPECT_EQ(std::getenv("TAVO_WIKI_ROOT"), nullptr);
}

}  // namespace
}  // namespace wiki
