/*
 * Runs the settings commands against a scratch folder and an in-memory credential store. The tests
 * look at the places a save can change, which are the reply, the record in memory, the file, the
 * credential store and TAVO_WIKI_ROOT, and check how far a failing save gets. Most start from one
 * untidy record, so they exercise normalisation as well.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "desktop/settings/settings_commands.h"
#include "desktop/settings/settings_file.h"
#include "desktop/settings/settings_json.h"
#include "desktop/settings/settings_paths.h"
#include "settings_env.h"

namespace wiki {
namespace {

using testing::ScopedEnv;
using testing::SettingsEnvTest;
namespace fs = std::filesystem;

class SettingsCommandsTest : public SettingsEnvTest {
 protected:
  // A record in which normalisation has to change each field except the enabled flag.
  StandaloneWikiSettings edited() const {
    StandaloneWikiSettings s = default_settings();
    s.wikiRoot = "  " + (scratch_.path() / "wiki").string() + " ";
    // Upper case on purpose: only the exact "zh" is accepted, so this is saved as "en".
    s.language = "ZH";
    s.llm.enabled = true;
    s.llm.baseUrl = "  ";
    s.llm.apiKey = " sk-1 ";
    s.llm.model = " m ";
    s.llm.temperature = 3.5f;
    return s;
  }
  std::string env_root() const {
    const char* v = std::getenv("TAVO_WIKI_ROOT");
    // The marker tells an unset variable from one set to an empty text.
    return v ? v : "<unset>";
  }

  // Googletest builds a new fixture object for each test, so keys and records do not carry over.
  MemoryCredentialStore credentials_;
  SettingsStore store_{default_settings()};
};

TEST_F(SettingsCommandsTest, SaveNormalisesWritesPublishesAndStores) {
  const std::string root = (scratch_.path() / "wiki").string();
  // The blank base URL stays empty instead of taking the default, and the temperature comes down
  // from 3.5 to 2.0.
  const std::string expected = "{\"wikiRoot\":\"" + root +
                               "\",\"language\":\"en\",\"llm\":{\"enabled\":true,\"baseUrl\":\"\","
                               "\"apiKey\":\"sk-1\",\"model\":\"m\",\"temperature\":2.0}}";

  Result<std::string, std::string> reply = wiki_app_save_settings(store_, credentials_, edited());
  ASSERT_TRUE(reply.ok()) << reply.error();
  EXPECT_EQ(*reply, expected);
  EXPECT_EQ(wiki_app_get_settings(store_), expected);
  EXPECT_TRUE(fs::is_directory(root));
  EXPECT_EQ(env_root(), root);
  EXPECT_EQ(*credentials_.read(), std::optional<std::string>("sk-1"));

  const std::string file = read_file(settings_file_path());
  // The file is pretty-printed, hence the space after the colon, and its key is blank although the
  // reply carries "sk-1".
  EXPECT_NE(file.find("\"apiKey\": \"\""), std::string::npos);
  EXPECT_NE(file.find("\"temperature\": 2.0\n"), std::string::npos);

  // The next start reads the same record back from the file and the store.
  Result<StandaloneWikiSettings, std::string> loaded = load_settings(credentials_);
  ASSERT_TRUE(loaded.ok()) << loaded.error();
  EXPECT_EQ(settings_to_json(*loaded), expected);
}

TEST_F(SettingsCommandsTest, BlankRootSavesTheDefaultRoot) {
  StandaloneWikiSettings s = edited();
  s.wikiRoot = " ";
  Result<std::string, std::string> reply = wiki_app_save_settings(store_, credentials_, s);
  ASSERT_TRUE(reply.ok()) << reply.error();
  // The fixture points XDG_CONFIG_HOME at base(), so the default root falls inside the scratch
  // folder.
  const fs::path root = base() / "DiduRaziv" / "wiki";
  EXPECT_TRUE(fs::is_directory(root));
  EXPECT_EQ(env_root(), root.string());
  EXPECT_EQ(store_.read().wikiRoot, root.string());
}

TEST_F(SettingsCommandsTest, KeyInTheFileMovesToTheStoreAndEmptyKeyRemovesIt) {
  // A record may also be an array in field order: root, language, then enabled, base URL, key,
  // model and temperature.
  write_file(settings_file_path(), R"(["/w","en",[false,"u","sk-file","m",1]])");
  Result<StandaloneWikiSettings, std::string> loaded = load_settings(credentials_);
  ASSERT_TRUE(loaded.ok()) << loaded.error();
  // Saving creates the wiki root, so "/w" gives way to a folder in the scratch area.
  loaded->wikiRoot = (scratch_.path() / "wiki").string();
  ASSERT_TRUE(wiki_app_save_settings(store_, credentials_, *loaded).ok());
  EXPECT_EQ(read_file(settings_file_path()).find("sk-file"), std::string::npos);
  EXPECT_EQ(*credentials_.read(), std::optional<std::string>("sk-file"));

  // Spaces are trimmed to an empty key, which removes the entry stored by the save above.
  loaded->llm.apiKey = "  ";
  ASSERT_TRUE(wiki_app_save_settings(store_, credentials_, *loaded).ok());
  EXPECT_EQ(*credentials_.read(), std::nullopt);
}

TEST_F(SettingsCommandsTest, FailuresStopAtTheirStepAndKeepTheStore) {
  const std::string before = wiki_app_get_settings(store_);
  // A plain file where a folder is needed makes folder creation fail at or below this path.
  const fs::path blocker = scratch_.path() / "a file";
  write_file(blocker, "x");

  {
    // The settings folder names a file.
    ScopedEnv config("TAVO_NOTES_CONFIG_DIR", blocker.c_str());
    Result<std::string, std::string> r = wiki_app_save_settings(store_, credentials_, edited());
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().rfind("failed to create " + blocker.string() + ": ", 0), 0u) << r.error();
    // The settings folder is made first, so the save stopped before trying the wiki root.
    EXPECT_FALSE(fs::exists(scratch_.path() / "wiki"));
  }
  {
    StandaloneWikiSettings s = edited();
    s.wikiRoot = (blocker / "wiki").string();
    Result<std::string, std::string> r = wiki_app_save_settings(store_, credentials_, s);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().rfind("failed to create wiki root " + s.wikiRoot + ": ", 0), 0u)
        << r.error();
    // This failure comes one step later, when the settings folder has already been made.
    EXPECT_TRUE(fs::is_directory(config_dir()));
  }
  {
    // The settings file's place is taken by a folder.
    fs::create_directories(settings_file_path() / "sub");
    Result<std::string, std::string> r = wiki_app_save_settings(store_, credentials_, edited());
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().rfind("failed to write " + settings_file_path().string() + ": ", 0), 0u)
        << r.error();
    // The key is stored before the file is written, so it stays although the save failed.
    EXPECT_EQ(*credentials_.read(), std::optional<std::string>("sk-1"));
  }
  // Each of the three saves stopped before the step that publishes the root.
  EXPECT_EQ(env_root(), "<unset>");
  EXPECT_EQ(wiki_app_get_settings(store_), before);
}

TEST_F(SettingsCommandsTest, UnreachableKeyringSavesTheRestAndSaysWhy) {
  // The braces stand for the verb, which tells whether storing or removing the key failed.
  const std::string notice =
      ",\"apiKeyNotStored\":\"The API key was not stored in the system keyring (failed to "
      "{} API key: no keyring); it is used until the application closes. The other settings "
      "were saved.\"}";
  const struct {
    const char* key;
    const char* verb;
  } cases[] = {{" sk-1 ", "store"}, {"  ", "remove"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.verb);
    StandaloneWikiSettings s = edited();
    s.llm.apiKey = c.key;
    credentials_.fail_with("no keyring");
    Result<std::string, std::string> reply = wiki_app_save_settings(store_, credentials_, s);
    // The failure lasts until it is cleared, so it is lifted before the checks.
    credentials_.fail_with(std::nullopt);
    ASSERT_TRUE(reply.ok()) << reply.error();

    std::string record = wiki_app_get_settings(store_);
    // Drops the closing brace, as the command does; the expected notice brings its own.
    record.pop_back();
    std::string expected_notice = notice;
    expected_notice.replace(expected_notice.find("{}"), 2, c.verb);
    EXPECT_EQ(*reply, record + expected_notice);
    // Everything but the key reached the file, and the key never does.
    const std::string file = read_file(settings_file_path());
    EXPECT_NE(file.find("\"model\": \"m\""), std::string::npos);
    EXPECT_NE(file.find("\"apiKey\": \"\""), std::string::npos);
    EXPECT_EQ(file.find("sk-1"), std::string::npos);
    EXPECT_EQ(env_root(), (scratch_.path() / "wiki").string());
  }
}

TEST_F(SettingsCommandsTest, UncreatableRootKeepsThePreviousFile) {
  ASSERT_TRUE(wiki_app_save_settings(store_, credentials_, edited()).ok());
  const std::string previous = read_file(settings_file_path());
  StandaloneWikiSettings s = edited();
  // Linux lets no one create folders in /proc, not even root, so this fails whoever runs the test.
  s.wikiRoot = "/proc/no-such-place/wiki";
  ASSERT_FALSE(wiki_app_save_settings(store_, credentials_, s).ok());
  EXPECT_EQ(read_file(settings_file_path()), previous);
}

TEST_F(SettingsCommandsTest, PathIsGivenWhetherOrNotTheFileExists) {
  // With only the legacy file present, loading would read it, yet the command still names the
  // current file, as a quoted JSON string.
  write_file(base() / "TavoWiki" / "settings.json", R"(["/w","en",[false,"u","","m",1]])");
  EXPECT_EQ(wiki_app_settings_path(),
            "\"" + (base() / "DiduRaziv" / "settings.json").string() + "\"");
}

}  // namespace
}  // namespace wiki
