// LlmConfigDir: the configuration folder of the processes a test starts
// (TAVO_NOTES_CONFIG_DIR). Left empty, their provider answers with the
// built-in local fallback; serve_from() writes a settings.json that turns
// the chat-completions service on. The key stands in the file itself: the
// loader takes a non-empty apiKey member as it is and then never asks the
// credential store, which a test process may have no way to reach.
#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "support/scratch_dir.h"
#include "wiki_engine/json/value.h"

namespace wiki::testing {

class LlmConfigDir {
 public:
  static constexpr const char* kModel = "served-model";

  void serve_from(const std::string& base_url, const std::string& key) const {
    JsonValue llm = JsonValue::object();
    llm["enabled"] = true;
    llm["baseUrl"] = base_url;
    llm["apiKey"] = key;
    llm["model"] = kModel;
    llm["temperature"] = 0.2;
    JsonValue settings = JsonValue::object();
    settings["wikiRoot"] = (dir_.path() / "unused-wiki").string();
    settings["language"] = "en";
    settings["llm"] = std::move(llm);
    std::ofstream(settings_file(), std::ios::binary) << settings.dump();
  }

  std::filesystem::path settings_file() const { return dir_.path() / "settings.json"; }

  std::string settings_text() const {
    std::ifstream in(settings_file(), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

 private:
  ScratchDir dir_;
  ScopedEnv env_{"TAVO_NOTES_CONFIG_DIR", dir_.path().c_str()};
};

}  // namespace wiki::testing
