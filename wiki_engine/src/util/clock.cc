/*
 * Reads the system clock in whole seconds, rounding down even before the epoch.
 */
#include "wiki_engine/util/clock.h"

#include <chrono>

namespace wiki {

int64_t now_unix_seconds() {
  const auto now = std::chrono::system_clock::now();
  return std::chrono::floor<std::chrono::seconds>(now.time_since_epoch()).count();
}

}  // namespace wiki
