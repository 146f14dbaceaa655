// The desktop settings record: where the wiki lives, the interface language
// and how the chat-completions service is reached, with its defaults and
// normalisation.
#pragma once

#include <string>
#include <string_view>

namespace wiki {

struct StandaloneLlmSettings {
  bool enabled = false;
  std::string baseUrl;
  std::string apiKey;
  std::string model;
  float temperature = 0.2f;
};

struct StandaloneWikiSettings {
  std::string wikiRoot;
  std::string language;
  StandaloneLlmSettings llm;
};

// Base URL (with its version path) of a public OpenAI-compatible service.
inline constexpr std::string_view kDefaultBaseUrl = "https://api.openai.com/v1";

// Every default: the default wiki root as text, "en", disabled, the public
// base URL, empty key and model, temperature 0.2.
StandaloneWikiSettings default_settings();

// Trims the texts (an empty root becomes the default root; an empty base
// URL stays empty), keeps "zh" and makes every other language "en", and
// clamps the temperature to 0..2 (NaN passes unchanged).
StandaloneWikiSettings normalize_settings(StandaloneWikiSettings settings);

}  // namespace wiki
