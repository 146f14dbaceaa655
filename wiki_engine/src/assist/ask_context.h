// The wiki context of a question: the blocks and pages that full-text
// search finds for the question's words, numbered "c1", "c2", ... so the
// model can cite them, and the user prompt that shows them to the model.
// Everything here reads the index; nothing is written.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "wiki_engine/records/ask.h"
#include "wiki_engine/store/engine.h"
#include "wiki_engine/wiki_error.h"

namespace wiki {

struct AskContext {
  std::string question;  // trimmed
  std::vector<AskCitation> citations;
};

// At most `limit` citations (8 when none, kept within 1..20): the block
// hits of one search for the question's first 16 words, then of one search
// per word of at least 3 characters, then the pages of the first search,
// each block and page once; when nothing is found for a non-blank
// question, the first pages of the wiki. A failed search or page listing
// is the error.
WikiResult<AskContext> gather_ask_context(const WikiIndex& index, std::string_view question,
                                          std::optional<uint32_t> limit);

// The citation's one line of context, its content on one line.
std::string render_context_block(const AskCitation& citation);

// The user prompt of the ask request: the rules, the reply's JSON shape,
// the question and the rendered citations (cut to 32000 characters).
std::string build_ask_prompt(const AskContext& context);

}  // namespace wiki
