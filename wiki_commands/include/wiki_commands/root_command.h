// wiki_root: the wiki root the environment names now, as a JSON string.
// It reads TAVO_WIKI_ROOT on every call and never opens the engine.
#pragma once

#include "wiki_commands/args.h"

namespace wiki {

CommandReply wiki_root_command(const CommandArgs& args);

}  // namespace wiki
