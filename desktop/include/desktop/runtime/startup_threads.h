// The threads start-up makes: one it waits for, with a large stack, and
// detached ones it never joins.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "wiki_engine/util/result.h"

namespace wiki {

inline constexpr std::size_t kContextThreadStack = 8 * 1024 * 1024;

// Runs `body` on a thread with an 8 MiB stack and waits for it to end.
// Fails with "unable to create thread with 8MiB stack: {}" and the system's
// error when the thread cannot be started; `body` has not run then.
Result<void, std::string> run_on_large_stack(std::function<void()> body);

// Starts `body` on a thread of its own and lets it go. Fails with
// "failed to spawn thread: {}" and the system's error.
Result<void, std::string> spawn_detached(std::function<void()> body);

}  // namespace wiki
