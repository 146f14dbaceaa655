/*
 * Answers the search commands and the property query. Each handler reads its arguments first, then
 * asks the context for the index, runs one engine query and turns what it finds into a reply, so a
 * malformed argument is reported before the index is needed. The unified search may query with a
 * different text and limit than were sent, and narrows the result afterwards. The table at the end
 * binds command names to handlers, and two of the names share one.
 */
#include "wiki_commands/search_commands.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "search_text.h"
#include "wiki_commands/args.h"
#include "wiki_commands/command_context.h"
#include "wiki_commands/reply.h"
#include "wiki_engine/query/block_search.h"
#include "wiki_engine/query/property_query.h"
#include "wiki_engine/query/search_limits.h"
#include "wiki_engine/query/unified_search.h"
#include "wiki_engine/records/search_json.h"
#include "wiki_engine/store/engine.h"
#include "wiki_engine/util/unicode.h"
#include "wiki_engine/util/unicode_words.h"

namespace wiki {
namespace {

CommandReply wiki_search_command(const CommandContext& context, const CommandArgs& args) {
  WIKI_ASSIGN_OR_RETURN(SearchQuery query, args.record<SearchQuery>("query"));
  // A blank text turns into none here, so "  " runs the query without a full-text part instead of
  // with an empty phrase.
  if (query.fts) query.fts = to_fts_phrase(*query.fts);
  WIKI_ASSIGN_OR_RETURN(const WikiIndex* index, context.index());
  WIKI_ASSIGN_OR_RETURN(std::vector<SearchHit> hits, as_message(search_blocks(*index, query)));
  return ipc_response(hits);
}

// The entries whose match text holds `needle`, at most `limit` of them.
template <typename T, typename MatchText>
void keep_matching(std::vector<T>& entries, const std::string& needle, size_t limit,
                   MatchText match_text) {
  // Kept entries are moved out, which leaves the old vector full of moved-from values; it has to
  // be replaced as a whole at the end.
  std::vector<T> kept;
  for (T& entry : entries) {
    if (kept.size() >= limit) break;
    if (contains_lowered(match_text(entry), needle)) kept.push_back(std::move(entry));
  }
  entries = std::move(kept);
}

// A text with symbols cannot reach the full-text match as it stands: its
// longest word chooses the widest pool of candidates, and the whole text,
// ignoring case, then picks among them, one past the limit to tell whether
// there are more.
CommandReply wiki_search_unified_command(const CommandContext& context, const CommandArgs& args) {
  WIKI_ASSIGN_OR_RETURN(UnifiedSearchQuery query, args.record<UnifiedSearchQuery>("query"));
  // This must be a copy: the trimmed view points into query.fts, which is overwritten below while
  // the text is still in use.
  const std::string text(query.fts ? trim_unicode(*query.fts) : std::string_view());
  const bool symbols = !text.empty() && has_non_word_chars(text);
  // Read before query.limit is widened below, otherwise the caller's own limit would be lost.
  const uint32_t limit = unified_search_limit(query);
  const std::string needle = symbols ? lower_unicode(text) : std::string();
  if (symbols) {
    // None when the text holds no word; the candidates then come from the rest of the query.
    query.fts = longest_search_word(text);
    query.limit = kSearchMaxLimit;
  }
  WIKI_ASSIGN_OR_RETURN(const WikiIndex* index, context.index());
  WIKI_ASSIGN_OR_RETURN(UnifiedSearchResult result, as_message(search_unified(*index, query)));
  if (symbols) {
    // Pages and blocks are counted apart. With a limit of 20 each list stops at 21, and that extra
    // entry is what cut_to_limit can go by.
    keep_matching(result.pages, needle, limit + 1, page_match_text);
    keep_matching(result.blocks, needle, limit + 1, hit_match_text);
    cut_to_limit(result, limit);
  }
  return ipc_response(result);
}

CommandReply wiki_query_properties_command(const CommandContext& context, const CommandArgs& args) {
  WIKI_ASSIGN_OR_RETURN(std::vector<PropertyFilter> filters, args.list<PropertyFilter>("filters"));
  WIKI_ASSIGN_OR_RETURN(const WikiIndex* index, context.index());
  WIKI_ASSIGN_OR_RETURN(std::vector<Block> blocks, as_message(query_properties(*index, filters)));
  return ipc_response(blocks);
}

}  // namespace

std::vector<CommandEntry> search_command_entries() {
  return {
      {"wiki_search", CommandRun::kTask, wiki_search_command},
      {"wiki_query", CommandRun::kTask, wiki_search_command},
      {"wiki_search_unified", CommandRun::kTask, wiki_search_unified_command},
      {"wiki_query_properties", CommandRun::kTask, wiki_query_properties_command},
  };
}

}  // namespace wiki
