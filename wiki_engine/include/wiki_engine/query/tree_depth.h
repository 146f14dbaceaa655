// How deep a block tree the engine builds in memory. Trees are destroyed,
// walked and written as JSON by recursion, on worker threads whose stacks
// hold a few megabytes; a page nested deeper than this is refused with
// too_deep_error instead of taking the process down. No written page comes
// near it.
#pragma once

#include <cstddef>
#include <string>

#include "wiki_engine/wiki_error.h"

namespace wiki {

inline constexpr std::size_t kMaxTreeDepth = 1000;

inline WikiError too_deep_error() {
  return WikiError::other("page nested deeper than " + std::to_string(kMaxTreeDepth) + " levels");
}

}  // namespace wiki
