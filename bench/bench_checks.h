// What a benchmark does with a failed engine call: it cannot measure on,
// so it names the call and ends.
#pragma once

#include <fmt/format.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

#include "wiki_engine/wiki_error.h"

namespace wiki::bench {

[[noreturn]] inline void die(const std::string& what) {
  std::fprintf(stderr, "%s\n", what.c_str());
  std::exit(1);
}

template <typename T>
T checked(WikiResult<T> result, const char* what) {
  if (!result.ok()) die(fmt::format("{} failed: {}", what, result.error().display()));
  return std::move(result).value();
}

}  // namespace wiki::bench
