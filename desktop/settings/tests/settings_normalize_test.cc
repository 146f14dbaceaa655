/*
 * Checks what default_settings supplies and how normalize_settings cleans a record: it trims
 * texts, replaces a blank wiki root, reduces the language to "zh" or "en" and clamps the
 * temperature. Most tests start from the defaults and change one field, so a failure points at
 * that field's rule. The fixture's base() is the folder the default paths hang off.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "desktop/settings/settings.h"
#include "desktop/settings/settings_paths.h"
#include "settings_env.h"

namespace wiki {
namespace {

using testing::SettingsEnvTest;
using NormalizeTest = SettingsEnvTest;

TEST_F(NormalizeTest, DefaultsLiveUnderTheBaseFolder) {
  const StandaloneWikiSettings d = default_settings();
  EXPECT_EQ(d.wikiRoot, (base() / "DiduRaziv" / "wiki").string());
  EXPECT_EQ(d.language, "en");
  EXPECT_FALSE(d.llm.enabled);
  EXPECT_EQ(d.llm.baseUrl, kDefaultBaseUrl);
  EXPECT_EQ(d.llm.apiKey, "");
  EXPECT_EQ(d.llm.model, "");
  EXPECT_EQ(d.llm.temperature, 0.2f);
}

// Trimming covers Unicode white space such as U+3000, U+00A0 and U+2003, not just ASCII, while
// spaces inside a text stay. Of the texts blanked here, only the wiki root gets its default back.
TEST_F(NormalizeTest, TextsAreTrimmedAndBlankRootBecomesDefault) {
  struct Case {
    std::string in;
    std::string root;
  };
  const std::string default_root = path_text(default_wiki_root());
  const Case cases[] = {
      {"  /srv/wiki \t", "/srv/wiki"}, {"\u3000/srv/my wiki\u00a0", "/srv/my wiki"},
      {"   ", default_root},           {"", default_root},
      {"\u2028\u205f", default_root},
  };
  for (const Case& c : cases) {
    StandaloneWikiSettings s = default_settings();
    s.wikiRoot = c.in;
    EXPECT_EQ(normalize_settings(s).wikiRoot, c.root) << c.in;
  }

  StandaloneWikiSettings s = default_settings();
  s.llm.baseUrl = "  ";
  s.llm.apiKey = "\t sk-123 \n";
  s.llm.model = "\u2003gpt x\u2003";
  const StandaloneWikiSettings n = normalize_settings(s);
  EXPECT_EQ(n.llm.baseUrl, "");  // the default is not restored
  EXPECT_EQ(n.llm.apiKey, "sk-123");
  EXPECT_EQ(n.llm.model, "gpt x");
}

// Language is the one text matched untrimmed and by case, so " zh" and "ZH" both fall to "en".
TEST_F(NormalizeTest, OnlyExactZhStays) {
  const std::pair<std::string, std::string> cases[] = {
      {"zh", "zh"}, {"ZH", "en"}, {" zh", "en"}, {"zh ", "en"},
      {"de", "en"}, {"", "en"},   {"en", "en"},
  };
  for (const auto& [in, out] : cases) {
    StandaloneWikiSettings s = default_settings();
    s.language = in;
    EXPECT_EQ(normalize_settings(s).language, out) << in;
  }
}

TEST_F(NormalizeTest, TemperatureIsClampedToZeroToTwo) {
  const float inf = std::numeric_limits<float>::infinity();
  const std::pair<float, float> cases[] = {
      {3.5f, 2.0f}, {-1.0f, 0.0f}, {inf, 2.0f},  {-inf, 0.0f},
      {0.0f, 0.0f}, {2.0f, 2.0f},  {0.7f, 0.7f},
  };
  for (const auto& [in, out] : cases) {
    StandaloneWikiSettings s = default_settings();
    s.llm.temperature = in;
    EXPECT_EQ(normalize_settings(s).llm.temperature, out) << in;
  }
  // NaN stands apart from the table because it never equals itself, so EXPECT_EQ could not hold.
  // Clamping lets it through, and settings_file_bytes then writes null.
  StandaloneWikiSettings s = default_settings();
  s.llm.temperature = std::numeric_limits<float>::quiet_NaN();
  EXPECT_TRUE(std::isnan(normalize_settings(s).llm.temperature));
}

// Enabled stays true even though the default record has no key and no model.
TEST_F(NormalizeTest, EnabledIsLeftAlone) {
  StandaloneWikiSettings s = default_settings();
  s.llm.enabled = true;
  EXPECT_TRUE(normalize_settings(s).llm.enabled);
}

}  // namespace
}  // namespace wiki
