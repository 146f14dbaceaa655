// Making the wiki root usable before anything opens the engine.
#pragma once

#include <string>
#include <string_view>

#include "wiki_engine/util/result.h"

namespace wiki {

// Trims `root`, creates it with its missing parents and publishes it in
// TAVO_WIKI_ROOT. Fails with "wiki root cannot be empty" or
// "failed to create wiki root {}: {}".
Result<void, std::string> ensure_wiki_root(std::string_view root);

}  // namespace wiki
