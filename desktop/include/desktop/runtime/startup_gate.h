// Whether the start-up sync is under way, process-wide. The faces answer
// at once and let only what reads the index wait: a command never sees a
// half-synced index, and never fails because the sync is running.
#pragma once

#include "wiki_commands/command_context.h"

namespace wiki {

// Marks the sync as running; called before the first command can arrive.
void begin_startup_sync();
// Marks it as over, whether it succeeded or not, and wakes every waiter.
void end_startup_sync();
// True between the two.
bool startup_sync_running();
// Returns once no sync is running.
void wait_for_startup_sync();

// `inner`, with an index source that waits for the start-up sync first.
// The root never waits.
CommandContext after_startup_sync(CommandContext inner);

}  // namespace wiki
