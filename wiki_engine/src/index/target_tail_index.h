// The index of references by the tail of their target (refs_table.h's
// kTargetTail), ASCII letter case ignored. The suffix matches of the
// backlinks and of the neighbourhood walk ("ends with '#' and X") find
// their candidates through it instead of reading every reference.
#pragma once

#include "wiki_engine/sqlite/connection.h"
#include "wiki_engine/wiki_error.h"

namespace wiki {

// Created IF NOT EXISTS at open, so every index gains it whatever version
// wrote it. Only speed depends on it: the queries give the same rows
// without it.
WikiResult<void> ensure_target_tail_index(Connection& conn);

}  // namespace wiki
