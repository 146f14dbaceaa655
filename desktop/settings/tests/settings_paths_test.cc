/*
 * Checks where the settings file, its legacy counterpart and the default wiki root are placed as
 * XDG_CONFIG_HOME and TAVO_NOTES_CONFIG_DIR change. The fixture supplies a scratch home and base
 * folder, and each ScopedEnv overrides one variable within its own block.
 */
#include <gtest/gtest.h>

#include "desktop/settings/settings_commands.h"
#include "desktop/settings/settings_paths.h"
#include "settings_env.h"

namespace wiki {
namespace {

using testing::ScopedEnv;
using testing::SettingsEnvTest;
using SettingsPathsTest = SettingsEnvTest;
namespace fs = std::filesystem;

// A relative XDG_CONFIG_HOME counts as unset: both cases end at .config below the scratch home.
TEST_F(SettingsPathsTest, BaseFolderFallsBackFromXdgToHome) {
  EXPECT_EQ(settings_base_dir(), base());
  {
    ScopedEnv relative("XDG_CONFIG_HOME", "relative/config");
    EXPECT_EQ(settings_base_dir(), scratch_.path() / "home" / ".config");
  }
  {
    ScopedEnv unset("XDG_CONFIG_HOME", nullptr);
    EXPECT_EQ(settings_base_dir(), scratch_.path() / "home" / ".config");
  }
}

TEST_F(SettingsPathsTest, WithoutConfigVariableEverythingHangsOffTheBase) {
  EXPECT_EQ(config_dir(), base() / "DiduRaziv");
  EXPECT_EQ(settings_file_path(), base() / "DiduRaziv" / "settings.json");
  EXPECT_EQ(legacy_settings_file_path(), base() / "TavoWiki" / "settings.json");
  EXPECT_EQ(default_wiki_root(), base() / "DiduRaziv" / "wiki");
}

// The trimmed value is used as the folder with no application name added. The legacy file then
// shares that folder, so it needs a file name of its own. The wiki root ignores the variable, so
// moving the configuration does not move the wiki.
TEST_F(SettingsPathsTest, ConfigVariableIsTheFolderItselfButKeepsTheWikiRoot) {
  const fs::path dir = scratch_.path() / "my conf";
  ScopedEnv config("TAVO_NOTES_CONFIG_DIR", ("  " + dir.string() + "\t").c_str());
  EXPECT_EQ(config_dir(), dir);
  EXPECT_EQ(settings_file_path(), dir / "settings.json");
  EXPECT_EQ(legacy_settings_file_path(), dir / "legacy-settings.json");
  EXPECT_EQ(default_wiki_root(), base() / "DiduRaziv" / "wiki");
  EXPECT_EQ(wiki_app_settings_path(), "\"" + (dir / "settings.json").string() + "\"");
}

// The byte 0xFF cannot occur in UTF-8, so the whole value is dropped, not repaired as path_text
// would do.
TEST_F(SettingsPathsTest, BlankOrInvalidConfigVariableCountsAsUnset) {
  for (const char* value : {"   ", "", "\xff/conf"}) {
    ScopedEnv config("TAVO_NOTES_CONFIG_DIR", value);
    EXPECT_EQ(config_dir(), base() / "DiduRaziv") << value;
    EXPECT_EQ(legacy_settings_file_path(), base() / "TavoWiki" / "settings.json") << value;
  }
}

// The bad byte becomes U+FFFD, three bytes in UTF-8. The literals are split because a hex escape
// would otherwise take the following "b" as another digit.
TEST_F(SettingsPathsTest, PathTextIsLossy) {
  EXPECT_EQ(path_text(fs::path("/a/\xff"
                               "b")),
            "/a/\xEF\xBF\xBD"
            "b");
}

}  // namespace
}  // namespace wiki
