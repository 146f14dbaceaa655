// Which of some libraries a text names (the dynamic loader's listing, a
// process's maps), by the start of their file names.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace wiki::testing {

inline std::vector<std::string> libraries_named_in(const std::string& text,
                                                   std::initializer_list<std::string_view> names) {
  std::vector<std::string> found;
  for (std::string_view name : names) {
    if (text.find(name) != std::string::npos) found.emplace_back(name);
  }
  return found;
}

}  // namespace wiki::testing
