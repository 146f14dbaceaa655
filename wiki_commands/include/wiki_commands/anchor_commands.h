// The anchor commands: anchor a page's blocks, list duplicated anchors
// and repair one.
#pragma once

#include <vector>

#include "wiki_commands/command.h"

namespace wiki {

std::vector<CommandEntry> anchor_command_entries();

}  // namespace wiki
