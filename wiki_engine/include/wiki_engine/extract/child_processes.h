// The end of the converters the engine started: the application calls it
// when it ends, so that no outside program outlives it.
#pragma once

namespace wiki {

// Kills the process group of every converter still running and refuses
// new ones from now on. Safe to call more than once, from any thread.
void end_child_processes();

}  // namespace wiki
