#include "desktop/settings/settings_json.h"

#include "wiki_engine/json/codec.h"

namespace wiki {

Result<StandaloneWikiSettings, std::string> parse_settings_file(std::string_view text) {
  return read_json_text<StandaloneWikiSettings>(text);
}

std::string settings_to_json(const StandaloneWikiSettings& settings) {
  std::string out;
  write_json_text(settings, out);
  return out;
}

std::string settings_file_bytes(const StandaloneWikiSettings& settings) {
  // The key lives in the credential store, never in the file.
  StandaloneWikiSettings on_disk = settings;
  on_disk.llm.apiKey.clear();
  std::string out;
  write_json_pretty(on_disk, out);
  return out;
}

}  // namespace wiki
