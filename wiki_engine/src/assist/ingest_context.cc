/*
 * Collects what the wiki already holds that bears on an imported page and writes it into the
 * planner's prompt. gather_ingest_context reads the page list, the tags and the candidate blocks
 * in turn, and an error in any of these three ends it without a context. Candidates are ranked by
 * plain word overlap: collect_word_tokens reduces both the import and each block to a set of
 * words, and the score is the size of what they share. render_ingest_context then only formats the
 * result, so the limits on the lists are applied while gathering and the text limits partly there
 * and partly while rendering.
 */
#include "assist/ingest_context.h"

#include <algorithm>
#include <array>
#include <utility>

#include <fmt/format.h>

#include "sqlite/collect_rows.h"
#include "wiki_engine/query/query_pages.h"
#include "wiki_engine/util/unicode.h"
#include "wiki_engine/util/unicode_words.h"

namespace wiki {
namespace {

constexpr size_t kMaxConceptPages = 30;
constexpr size_t kMaxSourcePages = 20;
constexpr uint32_t kContextTags = 50;
// Applies to the import and to each candidate alike.
constexpr size_t kTokenLimit = 250;
constexpr size_t kMaxCandidates = 12;
constexpr size_t kCandidateExcerptChars = 500;
constexpr size_t kConceptSummaryChars = 280;
constexpr size_t kSourceSummaryChars = 220;
constexpr size_t kMarkdownChars = 36000;

// Words are compared after lower-casing and after the length check, so an entry must be lower-case
// and at least 3 bytes long to have an effect. The array size has to grow with the list, or the
// code does not compile.
constexpr std::array<std::string_view, 26> kStopWords = {
    "the",  "and",  "for",   "are",   "was",    "has",    "had",      "not",     "but",
    "can",  "with", "that",  "this",  "from",   "into",   "will",     "were",    "have",
    "page", "wiki", "could", "would", "should", "source", "document", "imported"};

// The second sort key makes the result repeatable: tags used equally often come in the same order
// on each run, also where the LIMIT cuts between them.
constexpr char kTopTags[] =
    "SELECT target, COUNT(*) AS usage_count\n"
    "         FROM refs\n"
    "         WHERE kind = 'tag'\n"
    "         GROUP BY target\n"
    "         ORDER BY usage_count DESC, target ASC\n"
    "         LIMIT ?";

// Only the 500 most recently updated blocks are scored, so an older block cannot become a
// candidate however well it matches. The placeholder takes the imported page, whose own text would
// otherwise match best.
constexpr char kCandidateBlocks[] =
    "SELECT b.id, b.page_id, b.kind, b.content, p.title, p.kind AS page_kind\n"
    "         FROM blocks b\n"
    "         JOIN pages p ON p.id = b.page_id\n"
    "         WHERE b.page_id <> ?\n"
    "           AND p.kind IN ('concept', 'source', 'page')\n"
    "         ORDER BY b.updated_at DESC\n"
    "         LIMIT 500";

// The block kind is read only to be scored; it is not kept.
struct ScoredRow {
  IngestCandidate candidate;
};

bool is_stop_word(std::string_view word) {
  return std::find(kStopWords.begin(), kStopWords.end(), word) != kStopWords.end();
}

// Keeps each prompt entry on its own "- " line: a summary of two lines becomes one with a space
// between them.
std::string lines_joined(std::string_view text) {
  std::string out(text);
  std::replace(out.begin(), out.end(), '\n', ' ');
  return out;
}

void append_summary_lines(const std::vector<PageSummary>& pages, size_t excerpt_chars,
                          std::string& out) {
  if (pages.empty()) out += "- none\n";
  for (const PageSummary& page : pages) {
    out += fmt::format("- {} | kind={} | title={} | summary={}\n", page.id, page.kind, page.title,
                       lines_joined(truncate_chars(page.excerpt, excerpt_chars)));
  }
}

// An empty section says "- none", so the model can tell an empty list from a heading without
// content. Candidate excerpts are not cut here, since similar_candidates has already done it.
std::string context_text(const IngestContext& context) {
  std::string out = "Existing concept pages:\n";
  append_summary_lines(context.concept_pages, kConceptSummaryChars, out);
  out += "\nExisting source pages:\n";
  append_summary_lines(context.source_pages, kSourceSummaryChars, out);
  out += "\nKnown tags:\n";
  out += context.tags.empty() ? "- none\n" : fmt::format("- {}\n", fmt::join(context.tags, ", "));
  out += "\nSimilar candidates from current index:\n";
  if (context.similar_candidates.empty()) out += "- none\n";
  for (const IngestCandidate& c : context.similar_candidates) {
    out += fmt::format("- score={} | {} | kind={} | block={} | title={} | excerpt={}\n", c.score,
                       c.page_id, c.page_kind, c.block_id, c.title, lines_joined(c.excerpt));
  }
  return out;
}

// Scores the rows in memory while they are read, then filters, sorts and cuts them. The SQL knows
// nothing of the score, so the cut to 12 cannot be moved into the query.
WikiResult<std::vector<IngestCandidate>> similar_candidates(const WikiIndex& index,
                                                            std::string_view source_page,
                                                            std::string_view markdown) {
  // Only the first 250 counted words of the import take part; what follows them in a long text has
  // no influence on the ranking.
  const std::set<std::string> wanted = collect_word_tokens(markdown, kTokenLimit);
  // An import without usable words can match nothing, so no connection is taken.
  if (wanted.empty()) return std::vector<IngestCandidate>{};
  WIKI_ASSIGN_OR_RETURN(PooledConnection conn, index.connection());
  WIKI_ASSIGN_OR_RETURN(Statement stmt, conn->prepare(kCandidateBlocks));
  WIKI_TRY(stmt.bind_all(source_page));
  auto read = [&wanted](const Row& row) -> WikiResult<ScoredRow> {
    ScoredRow scored;
    IngestCandidate& c = scored.candidate;
    WIKI_ASSIGN_OR_RETURN(c.block_id, row.text("id"));
    WIKI_ASSIGN_OR_RETURN(c.page_id, row.text("page_id"));
    WIKI_ASSIGN_OR_RETURN(std::string kind, row.text("kind"));
    WIKI_ASSIGN_OR_RETURN(std::string content, row.text("content"));
    WIKI_ASSIGN_OR_RETURN(c.title, row.text("title"));
    WIKI_ASSIGN_OR_RETURN(c.page_kind, row.text("page_kind"));
    // Title, page id and block kind are scored with the content, so a block on a page titled
    // "Caching" gets a point for "caching" even if its own text lacks the word. They stand first
    // so that long content cannot push them past the token limit.
    const std::string scored_text =
        fmt::format("{}\n{}\n{}\n{}", c.title, c.page_id, kind, content);
    // The tokens come as a set, so each shared word gives one point: "cache" five times in the
    // import and twice in the block adds 1.
    for (const std::string& token : collect_word_tokens(scored_text, kTokenLimit)) {
      if (wanted.count(token)) ++c.score;
    }
    c.excerpt = truncate_chars(trim_unicode(content), kCandidateExcerptChars);
    return scored;
  };
  WIKI_ASSIGN_OR_RETURN(std::vector<ScoredRow> rows, collect_rows(stmt, read));

  std::vector<IngestCandidate> candidates;
  for (ScoredRow& row : rows) {
    // A score of 0 means no shared word; such a block is dropped even when fewer than 12
    // candidates remain.
    if (row.candidate.score > 0) candidates.push_back(std::move(row.candidate));
  }
  // A score of 7 comes before a 4, and two 4s are ordered by page id. Blocks equal in both keep
  // the query's order, the latest updated first, which is why the sort must be stable.
  std::stable_sort(candidates.begin(), candidates.end(),
                   [](const IngestCandidate& a, const IngestCandidate& b) {
                     if (a.score != b.score) return a.score > b.score;
                     return a.page_id < b.page_id;
                   });
  auto same_block = [](const IngestCandidate& a, const IngestCandidate& b) {
    return a.page_id == b.page_id && a.block_id == b.block_id;
  };
  // std::unique removes a repeat only where the two rows stand next to each other after the sort.
  candidates.erase(std::unique(candidates.begin(), candidates.end(), same_block), candidates.end());
  // The cut comes last, so that it keeps the best rows and repeats take no places.
  if (candidates.size() > kMaxCandidates) candidates.resize(kMaxCandidates);
  return candidates;
}

}  // namespace

WikiResult<std::vector<std::string>> top_tags(const WikiIndex& index, uint32_t limit) {
  WIKI_ASSIGN_OR_RETURN(PooledConnection conn, index.connection());
  WIKI_ASSIGN_OR_RETURN(Statement stmt, conn->prepare(kTopTags));
  WIKI_TRY(stmt.bind_all(int64_t{limit}));
  return collect_rows(stmt, [](const Row& row) { return row.text("target"); });
}

// For "The Cache_key, cache" the stop word is dropped, "Cache_key" gives "cache" and "key", and
// the last word is a repeat: the set holds 2 words, but 3 count towards the limit.
std::set<std::string> collect_word_tokens(std::string_view text, size_t limit) {
  std::set<std::string> tokens;
  size_t counted = 0;
  auto take = [&](std::string_view piece) {
    std::string word(piece);
    for (char& c : word) {
      // Letters outside ASCII stay as they are, so "É" and "é" make different words.
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    // The length is in bytes: "up" is dropped, while "né", two letters but three bytes in UTF-8,
    // is kept.
    if (word.size() < 3 || is_stop_word(word)) return;
    tokens.insert(std::move(word));
    ++counted;
  };
  // The search words keep "_" inside a word; here it separates words.
  for (std::string_view run : word_runs(text)) {
    size_t start = 0;
    // When no "_" is left, `start` ends one past the size and the loop stops. For a run ending in
    // "_" it equals the size once, which gives an empty piece that `take` drops.
    while (counted < limit && start <= run.size()) {
      size_t end = run.find('_', start);
      if (end == std::string_view::npos) end = run.size();
      take(run.substr(start, end - start));
      start = end + 1;
    }
    // The inner loop only leaves the current run; this check ends the whole scan.
    if (counted >= limit) break;
  }
  return tokens;
}

WikiResult<IngestContext> gather_ingest_context(const WikiIndex& index,
                                                std::string_view source_page,
                                                std::string_view markdown) {
  IngestContext context;
  WIKI_ASSIGN_OR_RETURN(std::vector<Page> pages, list_pages(index));
  for (const Page& page : pages) {
    // A page without a kind fits neither list and is left out.
    if (page.id == source_page || !page.kind) continue;
    // Once 30 concept pages are held, a further one fails this test and the next one too, so it is
    // simply skipped. Summaries are made only for pages that are kept, at most 50 in all.
    if (*page.kind == PageKind::Concept && context.concept_pages.size() < kMaxConceptPages) {
      context.concept_pages.push_back(summarize_page_for_llm(index, page));
    } else if (*page.kind == PageKind::Source && context.source_pages.size() < kMaxSourcePages) {
      context.source_pages.push_back(summarize_page_for_llm(index, page));
    }
  }
  WIKI_ASSIGN_OR_RETURN(context.tags, top_tags(index, kContextTags));
  WIKI_ASSIGN_OR_RETURN(context.similar_candidates,
                        similar_candidates(index, source_page, markdown));
  return context;
}

std::string render_ingest_context(const WikiWorkflowTask& task, std::string_view source_page,
                                  std::string_view markdown,
                                  const std::optional<std::string>& instructions,
                                  const IngestContext& context) {
  // The doubled braces print as single ones in the JSON example. The five plain pairs are filled
  // by position, so a new one needs its argument at the same place in the call below.
  static constexpr std::string_view kTemplate =
      "Create a structured Wiki ingest plan from the imported Markdown.\n"
      "\n"
      "Requirements:\n"
      "- Extract important concepts, terms, entities, and claims from the source.\n"
      "- Prefer 3 to 8 high-signal concepts.\n"
      "- Use the existing Wiki context to avoid duplicate concept pages.\n"
      "- If a new concept clearly matches an existing concept, set action to \"link_existing\" "
      "and existing_page to that page.\n"
      "- If the source adds substantial new information to an existing concept, set action to "
      "\"extend_existing\" and existing_page to that page.\n"
      "- Only set action to \"create\" when no existing concept/source candidate fits.\n"
      "- Keep claims factual and grounded in the provided source.\n"
      "- Every claim should include a source_locator such as \"line 12\", \"section 2\", or "
      "\"imported document\".\n"
      "- Use concise titles suitable for Wiki page names.\n"
      "- Reuse known tags where appropriate; new tags must be lowercase without spaces.\n"
      "- Return JSON only. Do not wrap it in a code fence.\n"
      "\n"
      "JSON schema:\n"
      "{{\n"
      "  \"source_title\": \"short source title\",\n"
      "  \"source_summary\": \"2-5 sentence grounded summary\",\n"
      "  \"tags\": [\"tag\"],\n"
      "  \"concepts\": [\n"
      "    {{\n"
      "      \"title\": \"concept title\",\n"
      "      \"summary\": \"1-3 sentence concept summary\",\n"
      "      \"claims\": [\n"
      "        {{\n"
      "          \"text\": \"grounded factual claim\",\n"
      "          \"source_locator\": \"line or section locator\",\n"
      "          \"confidence\": 0.0\n"
      "        }}\n"
      "      ],\n"
      "      \"tags\": [\"tag\"],\n"
      "      \"confidence\": 0.0,\n"
      "      \"action\": \"create | link_existing | extend_existing\",\n"
      "      \"existing_page\": \"concepts/existing-page.md or null\"\n"
      "    }}\n"
      "  ]\n"
      "}}\n"
      "\n"
      "Task title: {}\n"
      "Source page: {}\n"
      "User instructions: {}\n"
      "\n"
      "Existing Wiki context:\n"
      "{}\n"
      "Imported Markdown:\n"
      "{}";
  // Inserted values are not read as format text, so braces in the Markdown stay as they are. The
  // Markdown is cut to 36000 characters, while the task title and the instructions go in whole.
  return fmt::format(kTemplate, task.title, source_page, instructions.value_or(""),
                     context_text(context), truncate_chars(markdown, kMarkdownChars));
}

}  // namespace wiki
