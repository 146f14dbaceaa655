// The page read and write commands: the list of indexed pages, one page's
// index record, one page file's text, and the write of a whole page.
// wiki_replace_page is wiki_write under a second name.
#pragma once

#include "wiki_commands/args.h"

namespace wiki {

CommandReply wiki_list_pages_command(const CommandArgs& args);
CommandReply wiki_get_page_command(const CommandArgs& args);
CommandReply wiki_read_command(const CommandArgs& args);
CommandReply wiki_write_command(const CommandArgs& args);

}  // namespace wiki
