// Answering a question from the wiki: its context (ask_context.h), one
// request to the language model, and the answer with the citations the
// model used. Nothing is written: no page, task, event or log line.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "wiki_engine/records/ask.h"
#include "wiki_engine/store/engine.h"
#include "wiki_engine/wiki_error.h"

namespace wiki {

// The failure is the index's error, or a Model error: "question is empty",
// or the provider's text unchanged. A wiki without any matching
// context is answered without asking a model; a reply that is not the JSON
// asked for becomes the answer as it stands, citing all the context.
WikiResult<AskAnswer> answer_question(const WikiIndex& index, std::string_view question,
                                      std::optional<uint32_t> limit);

}  // namespace wiki
