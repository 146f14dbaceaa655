// The application context: the built-in front end the window loads, checked
// once at start-up.
#pragma once

#include <span>
#include <string>

#include "desktop/channel/embedded_assets.h"
#include "wiki_engine/util/result.h"

namespace wiki {

struct AppContext {
  std::span<const EmbeddedAsset> assets;
  const EmbeddedAsset* start_page = nullptr;  // index.html
};

// Fails when the embedded front end has no start page.
Result<AppContext, std::string> build_app_context();

// The message start-up stops with when the context cannot be built.
std::string app_context_failure_text(const std::string& detail);

}  // namespace wiki
