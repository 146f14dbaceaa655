// The media commands: wiki_attach_media (a file picked on the machine) and
// wiki_attach_media_bytes (pasted bytes) store a new file in the page's
// "<stem>.assets" folder; wiki_media_data_url gives an image of the wiki
// as a data URL.
#pragma once

#include <vector>

#include "wiki_commands/command.h"

namespace wiki {

std::vector<CommandEntry> media_command_entries();

}  // namespace wiki
