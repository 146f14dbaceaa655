// The page read and write commands: wiki_list_pages (the indexed pages),
// wiki_get_page (one page's index record), wiki_read (one page file's
// text) and wiki_write (the write of a whole page, with an optional
// expected-hash guard); wiki_replace_page is wiki_write under a second name.
#pragma once

#include <vector>

#include "wiki_commands/command.h"

namespace wiki {

std::vector<CommandEntry> page_command_entries();

}  // namespace wiki
