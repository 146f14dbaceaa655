/*
 * Picks the wiki passages a question is answered from and writes the prompt that carries them to
 * the model. gather_ask_context fills a CitationList in stages, from one search for all the words,
 * through one per word, to whole pages, and stops as soon as the list is full. The list drops
 * repeats and gives out the ids, so the order in which hits arrive decides both their numbers and
 * which ones are kept. build_ask_prompt then works from the finished citations alone and does not
 * touch the index.
 */
#include "assist/ask_context.h"

#include <algorithm>
#include <set>
#include <utility>

#include <fmt/format.h>

#include "wiki_engine/assist/text_helpers.h"
#include "wiki_engine/query/outline.h"
#include "wiki_engine/query/query_pages.h"
#include "wiki_engine/query/unified_search.h"
#include "wiki_engine/records/enums.h"
#include "wiki_engine/records/search.h"
#include "wiki_engine/util/unicode.h"
#include "wiki_engine/util/unicode_words.h"

namespace wiki {
namespace {

constexpr uint32_t kDefaultLimit = 8;
constexpr uint32_t kMaxLimit = 20;
constexpr size_t kMaxSearchWords = 16;
constexpr size_t kMinWordSearchChars = 3;
constexpr size_t kContentChars = 900;
constexpr size_t kFallbackExcerptChars = 700;
// Twenty block citations of 900 characters hold 18000 characters of content, which leaves about
// 14000 for labels, ids and titles.
constexpr size_t kPromptContextChars = 32000;

// The citations as they are gathered: each block and page at most once,
// numbered by position.
class CitationList {
 public:
  explicit CitationList(uint32_t limit) : limit_(limit) {}

  // The add methods do not check the limit themselves, so callers must ask this before each add.
  bool full() const { return citations_.size() >= limit_; }
  // Moves the citations out but leaves the seen keys behind, so a list is finished once this has
  // been called.
  std::vector<AskCitation> take() { return std::move(citations_); }

  void add_hit(const WikiIndex& index, const SearchHit& hit) {
    // The key goes in before the block is read, so a repeated hit costs no read. The "block:" and
    // "page:" prefixes keep the two kinds of id apart in the one set.
    if (!seen_.insert("block:" + hit.block.id).second) return;
    // The hit's copy of the block carries no metadata; a fresh read does.
    WikiResult<Block> fresh = get_block(index, hit.block.id, false);
    // If the read fails, the hit's own copy is used: the citation is kept and only its metadata is
    // lost.
    const Block& block = fresh.ok() ? *fresh : hit.block;
    AskCitation citation;
    citation.page_id = block.page_id;
    citation.page_title = hit.page_title;
    citation.block_id = block.id;
    citation.block_kind = std::string(to_text(block.kind));
    citation.src_line = block.src_line;
    citation.content = truncate_chars(trim_unicode(block.content), kContentChars);
    if (block.meta) {
      const BlockMeta& meta = *block.meta;
      citation.source_doc = meta.source_doc;
      citation.source_locator = meta.source_locator;
      citation.model_id = meta.model_id;
      citation.agent_session_id = meta.agent_session_id;
      citation.confidence = meta.confidence;
      citation.verification = std::string(to_text(meta.verification));
    }
    push(std::move(citation));
  }

  // `dedupe` is false only for the fallback, which lists each page once
  // anyway.
  void add_page(const WikiIndex& index, const Page& page, size_t excerpt_chars, bool dedupe) {
    if (dedupe && !seen_.insert("page:" + page.id).second) return;
    AskCitation citation;
    citation.page_id = page.id;
    citation.page_title = page.title;
    // A failed outline does not fail the gathering; the page is then cited with its title as
    // content.
    WikiResult<OutlineNode> outline = page_outline(index, page.id);
    citation.content = outline.ok() ? outline_excerpt(*outline, excerpt_chars) : page.title;
    push(std::move(citation));
  }

 private:
  void push(AskCitation citation) {
    // The number is the size before the push plus one, so the third citation kept is "c3". Repeats
    // return before this point and leave no gaps.
    citation.id = fmt::format("c{}", citations_.size() + 1);
    citations_.push_back(std::move(citation));
  }

  const uint32_t limit_;
  std::vector<AskCitation> citations_;
  std::set<std::string> seen_;
};

WikiResult<UnifiedSearchResult> search(const WikiIndex& index, const std::string& text,
                                       uint32_t limit, bool include_pages) {
  UnifiedSearchQuery query;
  // With no words to search for, fts stays unset instead of being set to an empty string.
  if (!text.empty()) query.fts = text;
  query.limit = limit;
  query.include_pages = include_pages;
  query.include_blocks = true;
  return search_unified(index, query);
}

void add_hits(const WikiIndex& index, const std::vector<SearchHit>& hits, CitationList& list) {
  for (const SearchHit& hit : hits) {
    if (list.full()) return;
    list.add_hit(index, hit);
  }
}

}  // namespace

WikiResult<AskContext> gather_ask_context(const WikiIndex& index, std::string_view question,
                                          std::optional<uint32_t> limit) {
  AskContext context;
  context.question = std::string(trim_unicode(question));
  // No limit gives 8, a limit of 0 becomes 1 and 50 becomes 20. The lower bound matters because a
  // list with limit 0 would count as full from the start.
  const uint32_t max = std::clamp(limit.value_or(kDefaultLimit), 1u, kMaxLimit);

  // These are views, so context.question must stay unchanged until the word loop is done.
  std::vector<std::string_view> words = question_words(context.question);
  if (words.size() > kMaxSearchWords) words.resize(kMaxSearchWords);
  std::string search_text;
  for (std::string_view word : words) {
    if (!search_text.empty()) search_text += ' ';
    search_text += word;
  }

  CitationList list(max);
  // Only this search asks for pages; they are kept in `first` until the block hits have had their
  // turn.
  WIKI_ASSIGN_OR_RETURN(UnifiedSearchResult first, search(index, search_text, max, true));
  add_hits(index, first.blocks, list);
  // Single words only fill the places still free: when the first search already gave 8 blocks for
  // a limit of 8, none of these searches runs.
  for (std::string_view word : words) {
    if (list.full()) break;
    // Short words are skipped only here; they were still part of the combined search text.
    if (count_chars(word) < kMinWordSearchChars) continue;
    WIKI_ASSIGN_OR_RETURN(UnifiedSearchResult found, search(index, std::string(word), max, false));
    add_hits(index, found.blocks, list);
  }
  // A page can be cited although one of its blocks already is, because the two use different keys.
  for (const Page& page : first.pages) {
    if (list.full()) break;
    list.add_page(index, page, kContentChars, true);
  }
  context.citations = list.take();

  // A blank question gets no fallback, so it keeps whatever the search found, possibly nothing.
  if (!context.question.empty() && context.citations.empty()) {
    WIKI_ASSIGN_OR_RETURN(std::vector<Page> pages, list_pages(index));
    // A second list, so that numbering starts at "c1" again.
    CitationList fallback(max);
    for (const Page& page : pages) {
      if (fallback.full()) break;
      fallback.add_page(index, page, kFallbackExcerptChars, false);
    }
    context.citations = fallback.take();
  }
  return context;
}

std::string render_context_block(const AskCitation& c) {
  std::string content = c.content;
  // build_ask_prompt puts one citation on each line, so a line break inside the content would look
  // like the start of another one.
  std::replace(content.begin(), content.end(), '\n', ' ');
  return fmt::format(
      "[{}] page={} title={} block={} line={} verification={} source_doc={} source_locator={} "
      "content={} ",
      c.id, c.page_id, c.page_title, c.block_id.value_or(""),
      c.src_line ? std::to_string(*c.src_line) : std::string(), c.verification.value_or(""),
      c.source_doc.value_or(""), c.source_locator.value_or(""), content);
}

std::string build_ask_prompt(const AskContext& context) {
  std::string rendered;
  for (const AskCitation& citation : context.citations) {
    if (!rendered.empty()) rendered += '\n';
    rendered += render_context_block(citation);
  }
  // In the format string the doubled braces print as single ones; the two plain pairs take the
  // question and the citations. Only the citations are cut, so the rules and the question stay
  // whole, and the last citation may end in the middle.
  return fmt::format(
      "Answer the question using only the Wiki citations below.\n"
      "\n"
      "Rules:\n"
      "- If the citations do not contain enough evidence, say so clearly.\n"
      "- Do not invent facts outside the citations.\n"
      "- Use concise language.\n"
      "- Return JSON only. Do not wrap it in a code fence.\n"
      "\n"
      "JSON schema:\n"
      "{{\n"
      "  \"answer\": \"answer grounded in the citations\",\n"
      "  \"citation_ids\": [\"c1\"],\n"
      "  \"warnings\": [\"optional limitation\"]\n"
      "}}\n"
      "\n"
      "Question:\n"
      "{}\n"
      "\n"
      "Wiki citations:\n"
      "{}",
      context.question, truncate_chars(rendered, kPromptContextChars));
}

}  // namespace wiki
