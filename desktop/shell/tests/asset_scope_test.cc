/*
 * Checks the asset scope against real files and links, since its decisions depend on how the file
 * system resolves a path. Each fixture test gets a fresh temporary tree whose base folders lie
 * under one root, with files placed both inside and outside the permitted folders. A test may
 * change folders_ or add links first, but must do so before it builds an AssetScope, because the
 * constructor resolves the folders once.
 */
#include "desktop/shell/asset_scope.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

namespace wiki::shell {
namespace {

namespace fs = std::filesystem;

class AssetScopeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the X's in place, so the template has to be a writable string that is read
    // again afterwards.
    std::string pattern = (fs::temp_directory_path() / "asset-scope-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    // The temporary directory may itself be reached through a link. check() returns resolved
    // paths, so the root must be resolved too or the comparisons would fail.
    root_ = fs::canonical(pattern);
    folders_.home = (root_ / "home").string();
    // $APPDATA is the application's own folder, one level below config; config/DiduRaziv therefore
    // lies beside it and outside the scope.
    folders_.app_data = (root_ / "config" / "org.diduraziv.desktop").string();
    folders_.local_data = (root_ / "local").string();
    folders_.temp = (root_ / "tmp").string();
    folders_.desktop = (root_ / "home" / "Desktop").string();
    folders_.document = (root_ / "home" / "Documents").string();
    folders_.download = (root_ / "home" / "Downloads").string();
    folders_.picture = (root_ / "home" / "Pictures").string();
    for (const char* file :
         {"home/Pictures/a/b/c/deep.png", "home/Music/song.png", "home/.kelvo/wiki/img.png",
          "home/secret.txt", "config/DiduRaziv/wiki/img.png",
          "config/org.diduraziv.desktop/DiduRaziv/x.png", "tmp/t.png", "local/TavoWiki/l.png",
          "elsewhere/e.png"}) {
      write(file);
    }
    // The links cover three cases: from a permitted folder to a file outside, from outside to a
    // permitted file, and a folder link that leads out.
    fs::create_symlink(root_ / "home/Music/song.png", root_ / "home/Pictures/out.png");
    fs::create_symlink(root_ / "home/Pictures/a/b/c/deep.png", root_ / "home/Music/in.png");
    fs::create_symlink(root_ / "home/Music", root_ / "home/Pictures/music");
  }
  // remove_all deletes links themselves and does not follow them.
  void TearDown() override { fs::remove_all(root_); }

  void write(const std::string& relative) {
    fs::path p = root_ / relative;
    fs::create_directories(p.parent_path());
    // Each file holds one byte, which the size check in OpenRefusesLinksAndFolders relies on.
    std::ofstream(p) << "x";
  }
  std::string at(const std::string& relative) const { return (root_ / relative).string(); }

  fs::path root_;
  BaseFolders folders_;
};

// Two missing files show the split: the one under Pictures is reported as not found, the one under
// Music as forbidden, so the answer does not reveal what exists outside the scope. A relative path
// is forbidden even though the same file would be served by its absolute path.
TEST_F(AssetScopeTest, Decisions) {
  AssetScope scope(folders_);
  struct Case {
    std::string path;
    AssetDecision expected;
  } cases[] = {
      {at("home/Pictures/a/b/c/deep.png"), AssetDecision::kServe},
      {at("home/.kelvo/wiki/img.png"), AssetDecision::kServe},
      {at("config/org.diduraziv.desktop/DiduRaziv/x.png"), AssetDecision::kServe},
      {at("local/TavoWiki/l.png"), AssetDecision::kServe},
      {at("tmp/t.png"), AssetDecision::kServe},
      // A link whose target lies inside is served as its target.
      {at("home/Music/in.png"), AssetDecision::kServe},
      {at("home/Music/song.png"), AssetDecision::kForbidden},
      {at("home/secret.txt"), AssetDecision::kForbidden},
      // The roaming folder's DiduRaziv (settings, default wiki) is not $APPDATA.
      {at("config/DiduRaziv/wiki/img.png"), AssetDecision::kForbidden},
      {at("elsewhere/e.png"), AssetDecision::kForbidden},
      {at("home/Pictures/../Music/song.png"), AssetDecision::kForbidden},
      {at("home/Pictures/a/../../secret.txt"), AssetDecision::kForbidden},
      {at("home/Pictures/out.png"), AssetDecision::kForbidden},
      {at("home/Pictures/music/song.png"), AssetDecision::kForbidden},
      {at("home/Pictures/a"), AssetDecision::kForbidden},
      {at("home/Pictures"), AssetDecision::kForbidden},
      {at("home/Pictures/missing.png"), AssetDecision::kNotFound},
      {at("home/Music/missing.png"), AssetDecision::kForbidden},
      {"home/Pictures/a/b/c/deep.png", AssetDecision::kForbidden},
      {"", AssetDecision::kForbidden},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(scope.check(c.path).decision, c.expected) << c.path;
  }
  // The verdict carries the target's path, not the link's.
  EXPECT_EQ(scope.check(at("home/Music/in.png")).path, at("home/Pictures/a/b/c/deep.png"));
}

TEST_F(AssetScopeTest, UserFolderMappedOntoHomeOpensNothing) {
  // What the system reports for a user folder it does not have.
  folders_.document = folders_.home + "/";
  folders_.download.clear();
  AssetScope scope(folders_);
  EXPECT_EQ(scope.check(at("home/secret.txt")).decision, AssetDecision::kForbidden);
  EXPECT_EQ(scope.check(at("home/Pictures/a/b/c/deep.png")).decision, AssetDecision::kServe);
  // Thirteen patterns less two: the document folder resolves to home itself and the download
  // folder is empty.
  EXPECT_EQ(scope.folders().size(), 11u);
}

// The picture folder is a link to elsewhere, so the scope stores the target. The same file is then
// served by either path, because both resolve below that folder.
TEST_F(AssetScopeTest, FolderReachedThroughALinkIsJudgedByItsTarget) {
  fs::create_symlink(root_ / "elsewhere", root_ / "pics-link");
  folders_.picture = at("pics-link");
  AssetScope scope(folders_);
  EXPECT_EQ(scope.check(at("elsewhere/e.png")).decision, AssetDecision::kServe);
  EXPECT_EQ(scope.check(at("pics-link/e.png")).decision, AssetDecision::kServe);
}

// The link out.png points at an existing regular file, so its refusal comes from the link itself
// and not from a missing target.
TEST_F(AssetScopeTest, OpenRefusesLinksAndFolders) {
  OpenedFile file = open_regular_file(at("home/Pictures/a/b/c/deep.png"));
  EXPECT_GE(file.fd, 0);
  EXPECT_EQ(file.size, 1);
  if (file.fd >= 0) close(file.fd);
  EXPECT_EQ(open_regular_file(at("home/Pictures/out.png")).fd, -1);
  EXPECT_EQ(open_regular_file(at("home/Pictures/a")).fd, -1);
  EXPECT_EQ(open_regular_file(at("home/Pictures/missing.png")).fd, -1);
}

// Pins the count and a few positions, so adding or moving a pattern means updating this test as
// well.
TEST(AssetScopePatterns, ThirteenInOrder) {
  auto patterns = asset_scope_patterns();
  ASSERT_EQ(patterns.size(), 13u);
  EXPECT_EQ(patterns.front(), "$HOME/.kelvo/**");
  EXPECT_EQ(patterns[3], "$APPDATA/DiduRaziv/**");
  EXPECT_EQ(patterns[8], "$TEMP/**");
  EXPECT_EQ(patterns.back(), "$PICTURE/**");
  EXPECT_EQ(asset_refusal_log_text("/etc/passwd"),
            "asset protocol not configured to allow the path: /etc/passwd");
}

}  // namespace
}  // namespace wiki::shell
