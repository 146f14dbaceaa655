// What every command handler is given besides its arguments: the engine
// handle and the wiki root. The sources are asked on each use, so a handle
// is opened only by the first command that needs it and the root is the
// one named at the time of the call.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <utility>

#include "wiki_engine/indexer/open_index.h"
#include "wiki_engine/store/engine.h"
#include "wiki_engine/util/result.h"
#include "wiki_engine/wiki_error.h"

namespace wiki {

class CommandContext {
 public:
  using IndexSource = std::function<Result<const WikiIndex*, std::string>()>;
  using RootSource = std::function<WikiResult<std::filesystem::path>()>;

  CommandContext(IndexSource index, RootSource root)
      : index_(std::move(index)), root_(std::move(root)) {}

  // The engine handle; the failure is the open's text.
  Result<const WikiIndex*, std::string> index() const { return index_(); }
  // The wiki root as of now; never opens the engine.
  WikiResult<std::filesystem::path> root() const { return root_(); }

 private:
  IndexSource index_;
  RootSource root_;
};

// The product's: the process-wide handle (wiki_index()) and the root
// TAVO_WIKI_ROOT names on each call (resolve_wiki_root()).
CommandContext process_command_context();

// A run on a root its caller names (`call --root DIR`), read by the rule of
// resolve_wiki_root in place of TAVO_WIKI_ROOT: that root, and a handle on
// it opened on first use and kept by the context and its copies.
CommandContext named_root_command_context(std::string named_root);

// A handle the caller owns and keeps alive, and its root.
CommandContext index_command_context(const WikiIndex& index);

}  // namespace wiki
