// Loading a module of the application (the window, the document readers)
// from beside the running executable, so a build tree and an installed copy
// each find their own.
#pragma once

#include <fmt/format.h>

#include <string>
#include <string_view>

#include "wiki_engine/util/result.h"

namespace wiki {

// The folder of the running executable (links resolved) joined with `file`.
std::string module_beside_executable(std::string_view file);

// Loads the module at `path` and gives the address of its `entry`; the
// failure's text names the module as `what` ("window module") and the file.
// A loaded module stays for the life of the process.
Result<void*, std::string> open_module(const std::string& path, std::string_view what,
                                       const char* entry);

// Loads the module and calls its entry, `const Table* entry()`; a null
// table, or one that `complete` refuses, counts as no entry.
template <typename Table>
Result<const Table*, std::string> load_module_table(const std::string& path, std::string_view what,
                                                    const char* entry,
                                                    bool (*complete)(const Table&)) {
  auto address = open_module(path, what, entry);
  if (!address.ok()) return failure(address.error());
  using Entry = const Table* (*)();
  const Table* table = reinterpret_cast<Entry>(*address)();
  if (table == nullptr || !complete(*table)) {
    return failure(fmt::format("the {} {} has no entry {}", what, path, entry));
  }
  return table;
}

}  // namespace wiki
