// What the ingest planner shows the model of the wiki: short summaries of
// the concept and source pages, the most used tags, and the blocks of
// other pages that share the most words with the imported text; and the
// user prompt written from them. Everything here only reads the index.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "wiki_engine/assist/text_helpers.h"
#include "wiki_engine/records/workflow.h"
#include "wiki_engine/store/engine.h"

namespace wiki {

// One block of another page and how many of its distinct words the
// imported text also has (at least 1).
struct IngestCandidate {
  std::string page_id;
  std::string title;
  std::string page_kind;
  std::string block_id;
  std::string excerpt;  // trimmed content, cut to 500 characters
  uint64_t score = 0;
};

struct IngestContext {
  std::vector<PageSummary> concept_pages;           // first 30 by page id
  std::vector<PageSummary> source_pages;            // first 20 by page id
  std::vector<std::string> tags;                    // 50 most used
  std::vector<IngestCandidate> similar_candidates;  // at most 12, best first
};

// Tag names by usage, most used first, ties in byte order of the name.
WikiResult<std::vector<std::string>> top_tags(const WikiIndex& index, uint32_t limit);

// The distinct lower-cased (ASCII letters only) words of at least 3 bytes
// that are not stop words. Reading stops after `limit` such words, repeats
// counted, so a long text costs at most `limit` insertions.
std::set<std::string> collect_word_tokens(std::string_view text, size_t limit);

// The context for the imported page `source_page` with the text
// `markdown`; that page itself is never among the summaries or candidates.
WikiResult<IngestContext> gather_ingest_context(const WikiIndex& index,
                                                std::string_view source_page,
                                                std::string_view markdown);

// The user prompt of the ingest planner; of the task only its title is used.
std::string render_ingest_context(const WikiWorkflowTask& task, std::string_view source_page,
                                  std::string_view markdown,
                                  const std::optional<std::string>& instructions,
                                  const IngestContext& context);

}  // namespace wiki
