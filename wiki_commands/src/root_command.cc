#include "wiki_commands/root_command.h"

#include <filesystem>

#include "wiki_commands/reply.h"
#include "wiki_engine/index/engine.h"
#include "wiki_engine/util/unicode.h"

namespace wiki {

CommandReply wiki_root_command(const CommandArgs&) {
  WIKI_ASSIGN_OR_RETURN(std::filesystem::path root, as_message(resolve_wiki_root()));
  return ipc_response(utf8_lossy(root.native()));
}

}  // namespace wiki
