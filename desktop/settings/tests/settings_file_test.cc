/*
 * Checks loading, writing and start-up of the settings on real files in a scratch folder. The
 * loading tests fix which source wins among the current file, the legacy file, the environment and
 * the credential store. The writing tests look at the mode, the exact bytes and what becomes of a
 * file that would not load. Records are compared as JSON text, which covers all written fields at
 * once.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "desktop/settings/settings_file.h"
#include "desktop/settings/settings_json.h"
#include "desktop/settings/settings_paths.h"
#include "desktop/settings/settings_store.h"
#include "settings_env.h"

namespace wiki {
namespace {

using testing::ScopedEnv;
using testing::SettingsEnvTest;
namespace fs = std::filesystem;

// Needs normalising in several fields, and its key is empty so that loading turns to the
// credential store.
constexpr const char* kStoredFile =
    R"({"wikiRoot":"  /srv/w  ","language":"ZH","llm":{"enabled":true,"baseUrl":" u ",)"
    R"("apiKey":"","model":"m","temperature":3.5}})";

class SettingsFileTest : public SettingsEnvTest {
 protected:
  MemoryCredentialStore credentials_;
};

TEST_F(SettingsFileTest, NoFilesGiveDefaultsWithTrimmedEnvironmentRoot) {
  // The space inside the path has to survive; only the ends are trimmed.
  ScopedEnv root("TAVO_WIKI_ROOT", "  /srv/from env  ");
  Result<StandaloneWikiSettings, std::string> s = load_settings(credentials_);
  ASSERT_TRUE(s.ok()) << s.error();
  StandaloneWikiSettings expected = default_settings();
  expected.wikiRoot = "/srv/from env";
  EXPECT_EQ(settings_to_json(*s), settings_to_json(expected));
}

TEST_F(SettingsFileTest, NoFilesAndBlankEnvironmentRootGiveTheDefaultRoot) {
  // A variable of white space alone counts as unset.
  ScopedEnv root("TAVO_WIKI_ROOT", " \t ");
  Result<StandaloneWikiSettings, std::string> s = load_settings(credentials_);
  ASSERT_TRUE(s.ok()) << s.error();
  EXPECT_EQ(s->wikiRoot, (base() / "DiduRaziv" / "wiki").string());
}

TEST_F(SettingsFileTest, SettingsFileIsLoadedNormalisedWithKeyFromStore) {
  ASSERT_TRUE(credentials_.write("sk-stored").ok());
  write_file(settings_file_path(), kStoredFile);
  // Must have no effect, since a settings file is present.
  ScopedEnv root("TAVO_WIKI_ROOT", "/ignored");
  Result<StandaloneWikiSettings, std::string> s = load_settings(credentials_);
  ASSERT_TRUE(s.ok()) << s.error();
  EXPECT_EQ(settings_to_json(*s),
            R"({"wikiRoot":"/srv/w","language":"en","llm":{"enabled":true,"baseUrl":"u",)"
            R"("apiKey":"sk-stored","model":"m","temperature":2.0}})");
}

TEST_F(SettingsFileTest, KeyInTheFileWinsAndAFailingStoreLeavesItEmpty) {
  ASSERT_TRUE(credentials_.write("sk-stored").ok());
  // The file's key is not empty, so the credential store is not asked, and the spaces around it
  // are trimmed.
  write_file(settings_file_path(), R"(["/w","en",[false,"u"," sk-file ","m",0.2]])");
  Result<StandaloneWikiSettings, std::string> s = load_settings(credentials_);
  ASSERT_TRUE(s.ok()) << s.error();
  EXPECT_EQ(s->llm.apiKey, "sk-file");

  write_file(settings_file_path(), kStoredFile);
  // The store still holds "sk-stored", but reading it now fails; the load succeeds all the same,
  // with an empty key.
  credentials_.fail_with("locked");
  s = load_settings(credentials_);
  ASSERT_TRUE(s.ok()) << s.error();
  EXPECT_EQ(s->llm.apiKey, "");
}

TEST_F(SettingsFileTest, LegacyFileIsReadOnlyWhileSettingsFileIsAbsent) {
  const fs::path legacy = base() / "TavoWiki" / "settings.json";
  // Pins the path to its literal form, because existing legacy files are found only there.
  ASSERT_EQ(legacy_settings_file_path(), legacy);
  write_file(legacy, kStoredFile);
  Result<StandaloneWikiSettings, std::string> s = load_settings(credentials_);
  ASSERT_TRUE(s.ok()) << s.error();
  EXPECT_EQ(s->wikiRoot, "/srv/w");
  // Loading does not migrate: no new file appears and the legacy one keeps its bytes.
  EXPECT_FALSE(fs::exists(settings_file_path()));
  EXPECT_EQ(read_file(legacy), kStoredFile);

  // Both files exist from here on, and the current one wins.
  write_file(settings_file_path(), R"(["/srv/new","zh",[false,"u","","m",1]])");
  s = load_settings(credentials_);
  ASSERT_TRUE(s.ok()) << s.error();
  EXPECT_EQ(s->wikiRoot, "/srv/new");
}

TEST_F(SettingsFileTest, LegacyFileMovesWithTheConfigVariable) {
  const fs::path dir = scratch_.path() / "conf";
  ScopedEnv config("TAVO_NOTES_CONFIG_DIR", dir.c_str());
  // A decoy: once the variable is set, the legacy file under the base folder must be ignored.
  write_file(base() / "TavoWiki" / "settings.json", R"(["/not used","en",[false,"u","","m",1]])");
  write_file(dir / "legacy-settings.json", kStoredFile);
  Result<StandaloneWikiSettings, std::string> s = load_settings(credentials_);
  ASSERT_TRUE(s.ok()) << s.error();
  EXPECT_EQ(s->wikiRoot, "/srv/w");
}

TEST_F(SettingsFileTest, BrokenFilesFailToLoadAndTheStoreTakesPlainDefaults) {
  ScopedEnv root("TAVO_WIKI_ROOT", "/srv/from env");
  const std::string path = settings_file_path().string();
  const std::pair<std::string, std::string> cases[] = {
      {R"(["/w","en",[false,"u","","m"]])", "failed to parse " + path + ": invalid length 4"},
      {R"({"wikiRoot":"/w","wikiRoot":"/w"})", "failed to parse " + path + ": duplicate field"},
      {"{not json", "failed to parse " + path + ": "},
      {"[\"/w\xff\",\"en\",[false,\"u\",\"\",\"m\",1]]", "failed to read " + path + ": "},
  };
  for (const auto& [bytes, prefix] : cases) {
    write_file(settings_file_path(), bytes);
    Result<StandaloneWikiSettings, std::string> s = load_settings(credentials_);
    ASSERT_FALSE(s.ok()) << bytes;
    EXPECT_EQ(s.error().rfind(prefix, 0), 0u) << s.error();

    const StandaloneWikiSettings stored = init_settings_store(credentials_)->read();
    // The fallback is the plain default record, so the root from the environment is not used here,
    // unlike when no file exists.
    EXPECT_EQ(settings_to_json(stored), settings_to_json(default_settings()));
    // A failed load leaves the broken file where it is; only a later write moves it aside.
    EXPECT_EQ(read_file(settings_file_path()), bytes);
  }
}

mode_t file_mode(const fs::path& path) {
  struct stat st {};
  // EXPECT and not ASSERT, since ASSERT returns without a value and cannot be used in a function
  // that gives one.
  EXPECT_EQ(::stat(path.c_str(), &st), 0);
  return st.st_mode & 07777;
}

TEST_F(SettingsFileTest, WrittenFileIsPrivateAndExact) {
  const fs::path path = scratch_.path() / "settings.json";
  StandaloneWikiSettings s = default_settings();
  s.llm.apiKey = "sk-never-on-disk";
  ASSERT_TRUE(write_settings_file(path, s).ok());
  EXPECT_EQ(file_mode(path), 0600u);
  EXPECT_EQ(read_file(path), settings_file_bytes(s));
  EXPECT_EQ(read_file(path).find("sk-never"), std::string::npos);

  // The file still loads, so it is rewritten in place and not kept aside, but its mode has to be
  // narrowed again.
  ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
  ASSERT_TRUE(write_settings_file(path, s).ok());
  EXPECT_EQ(file_mode(path), 0600u);

  // A strict umask does not take the owner's bits away.
  const fs::path fresh = scratch_.path() / "fresh.json";
  // Under this mask a file asked for as 0600 is created as 0400; the fchmod in make_private gives
  // the write bit back.
  const mode_t old_mask = ::umask(0277);
  const bool written = write_settings_file(fresh, s).ok();
  ::umask(old_mask);
  // Checked only after the mask is restored, because a failing ASSERT leaves the test at once.
  ASSERT_TRUE(written);
  EXPECT_EQ(file_mode(fresh), 0600u);
}

TEST_F(SettingsFileTest, UnloadableFileIsKeptBeforeBeingReplaced) {
  const fs::path path = scratch_.path() / "settings.json";
  write_file(path, "{broken");
  // The kept file's name carries the time of the write, which must lie between these two readings.
  const long long before = std::time(nullptr);
  ASSERT_TRUE(write_settings_file(path, default_settings()).ok());
  const long long after = std::time(nullptr);

  std::vector<fs::path> kept;
  for (const fs::directory_entry& e : fs::directory_iterator(scratch_.path())) {
    const std::string name = e.path().filename().string();
    if (name.rfind("settings.json.bad-", 0) == 0) kept.push_back(e.path());
  }
  ASSERT_EQ(kept.size(), 1u);
  // The prefix "settings.json.bad-" is 18 characters long, so the rest of the name is the number
  // of seconds.
  const long long stamp = std::stoll(kept[0].filename().string().substr(18));
  EXPECT_GE(stamp, before);
  EXPECT_LE(stamp, after);
  EXPECT_EQ(read_file(kept[0]), "{broken");
  EXPECT_EQ(read_file(path), settings_file_bytes(default_settings()));

  // A good file is simply replaced.
  ASSERT_TRUE(write_settings_file(path, default_settings()).ok());
  size_t files = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(scratch_.path())) ++files;
  // The settings file and the one copy kept earlier; a third entry would mean that a good file was
  // set aside or a temporary one left behind.
  EXPECT_EQ(files, 2u);
}

}  // namespace
}  // namespace wiki
