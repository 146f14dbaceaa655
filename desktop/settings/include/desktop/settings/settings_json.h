// JSON forms of the settings: camelCase keys in declaration order, object or
// array form on reading, compact for command replies and pretty for the file.
#pragma once

#include <string>
#include <string_view>
#include <tuple>

#include "desktop/settings/settings.h"
#include "wiki_engine/json/record.h"

namespace wiki {

template <>
struct RecordTraits<StandaloneLlmSettings> {
  static constexpr std::string_view name = "StandaloneLlmSettings";
  static inline const auto fields =
      std::make_tuple(field("enabled", &StandaloneLlmSettings::enabled),
                      field("baseUrl", &StandaloneLlmSettings::baseUrl),
                      field("apiKey", &StandaloneLlmSettings::apiKey),
                      field("model", &StandaloneLlmSettings::model),
                      field("temperature", &StandaloneLlmSettings::temperature));
};

template <>
struct RecordTraits<StandaloneWikiSettings> {
  static constexpr std::string_view name = "StandaloneWikiSettings";
  static inline const auto fields =
      std::make_tuple(field("wikiRoot", &StandaloneWikiSettings::wikiRoot),
                      field("language", &StandaloneWikiSettings::language),
                      field("llm", &StandaloneWikiSettings::llm));
};

// The settings file's text: strict, duplicate keys refused, positioned errors.
Result<StandaloneWikiSettings, std::string> parse_settings_file(std::string_view text);

// The compact form, API key included (command replies).
std::string settings_to_json(const StandaloneWikiSettings& settings);

// The exact bytes of the settings file: pretty, the API key written as the
// empty text, no final line feed.
std::string settings_file_bytes(const StandaloneWikiSettings& settings);

}  // namespace wiki
