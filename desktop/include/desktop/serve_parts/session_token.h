// The per-run token of `diduraziv serve`: 16 bytes from the kernel's random
// source as 32 lower-case hexadecimal characters.
#pragma once

#include <string>

#include "wiki_engine/util/result.h"

namespace wiki {

Result<std::string, std::string> draw_session_token();

}  // namespace wiki
