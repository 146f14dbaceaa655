/*
 * Supplies the default settings and brings a record from a file or a caller into its accepted
 * form. Loading and saving both pass through normalize_settings, so the two agree on what a record
 * means.
 */
#include "desktop/settings/settings.h"

#include "desktop/settings/settings_paths.h"
#include "wiki_engine/util/unicode.h"

namespace wiki {
namespace {

void trim_in_place(std::string& text) { text = std::string(trim_unicode(text)); }

}  // namespace

StandaloneWikiSettings default_settings() {
  StandaloneWikiSettings settings;
  settings.wikiRoot = path_text(default_wiki_root());
  settings.language = "en";
  settings.llm.enabled = false;
  settings.llm.baseUrl = std::string(kDefaultBaseUrl);
  settings.llm.temperature = 0.2f;
  return settings;
}

StandaloneWikiSettings normalize_settings(StandaloneWikiSettings settings) {
  trim_in_place(settings.wikiRoot);
  if (settings.wikiRoot.empty()) settings.wikiRoot = path_text(default_wiki_root());
  // The match is exact and untrimmed: "zh" stays, while "ZH" and " zh" become "en".
  if (settings.language != "zh") settings.language = "en";
  StandaloneLlmSettings& llm = settings.llm;
  trim_in_place(llm.baseUrl);
  trim_in_place(llm.model);
  trim_in_place(llm.apiKey);
  // Comparisons with NaN are false, so NaN passes both bounds unchanged.
  if (llm.temperature < 0.0f) llm.temperature = 0.0f;
  if (llm.temperature > 2.0f) llm.temperature = 2.0f;
  return settings;
}

}  // namespace wiki
