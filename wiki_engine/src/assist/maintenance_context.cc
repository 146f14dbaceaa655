#include "assist/maintenance_context.h"

#include <algorithm>
#include <utility>

#include <fmt/format.h>

#include "assist/ingest_context.h"
#include "wiki_engine/health/health_report.h"
#include "wiki_engine/query/query_pages.h"
#include "wiki_engine/records/enums.h"
#include "wiki_engine/util/unicode.h"

namespace wiki {
namespace {

constexpr size_t kMaxPages = 80;
constexpr uint32_t kMaxTags = 80;
constexpr size_t kShownRefs = 40;  // dead refs and ambiguous links, each
constexpr size_t kShownDuplicates = 25;
constexpr size_t kShownUnanchored = 40;
constexpr size_t kShownRiskBlocks = 40;
constexpr size_t kRiskContentChars = 280;
constexpr size_t kPageExcerptChars = 180;
constexpr size_t kContextChars = 32000;

// The first `n` entries of `list`.
template <typename T>
std::span<const T> first(const std::vector<T>& list, size_t n) {
  return std::span<const T>(list.data(), std::min(list.size(), n));
}

// The names the prompt prints, as the model may know them from code.
std::string_view display_name(RefKind kind) {
  switch (kind) {
    case RefKind::BlockRef:
      return "BlockRef";
    case RefKind::PageLink:
      return "PageLink";
    case RefKind::Embed:
      return "Embed";
    case RefKind::Tag:
      return "Tag";
    case RefKind::Heading:
      return "Heading";
    case RefKind::Media:
      return "Media";
  }
  return "BlockRef";
}

std::string display_verification(const std::optional<BlockMeta>& meta) {
  if (!meta) return "None";
  switch (meta->verification) {
    case VerificationStatus::Unreviewed:
      return "Some(Unreviewed)";
    case VerificationStatus::Approved:
      return "Some(Approved)";
    case VerificationStatus::Rejected:
      return "Some(Rejected)";
    case VerificationStatus::Flagged:
      return "Some(Flagged)";
  }
  return "None";
}

std::string one_line(std::string text) {
  std::replace(text.begin(), text.end(), '\n', ' ');
  return text;
}

// One section: an empty line, its title, then its lines or "- none".
void section(std::string& out, std::string_view title, const std::vector<std::string>& lines) {
  out += '\n';
  out += title;
  out += '\n';
  if (lines.empty()) out += "- none\n";
  for (const std::string& line : lines) {
    out += line;
    out += '\n';
  }
}

std::string context_text(const MaintenanceContext& context) {
  const WikiHealthReport& h = context.health;
  std::string out = fmt::format(
      "Health counts: dead_refs={} ambiguous_links={} duplicate_anchors={} unanchored_pages={} "
      "orphans={} flagged_blocks={} rejected_blocks={}\n",
      h.dead_refs.size(), h.ambiguous_links.size(), h.duplicate_anchors.size(),
      h.unanchored_pages.size(), h.orphans.size(), h.flagged_blocks.size(),
      h.rejected_blocks.size());

  std::vector<std::string> lines;
  for (const DeadRef& ref : shown_dead_refs(context)) {
    lines.push_back(fmt::format("- {}:{} | kind={} | target={} | raw={}", ref.src_page,
                                ref.src_line, display_name(ref.kind), ref.target,
                                one_line(ref.raw_text)));
  }
  section(out, "Dead refs:", lines);

  lines.clear();
  for (const AmbiguousLink& link : shown_ambiguous_links(context)) {
    lines.push_back(fmt::format("- {}:{} | target={} | candidates={} | raw={}", link.src_page,
                                link.src_line, link.target, fmt::join(link.candidates, ", "),
                                one_line(link.raw_text)));
  }
  section(out, "Ambiguous links:", lines);

  lines.clear();
  for (const DuplicateAnchor& duplicate : shown_duplicate_anchors(context)) {
    std::vector<std::string> places;
    for (const AnchorLocation& at : duplicate.locations) {
      places.push_back(fmt::format("{}:{}", at.page, at.line));
    }
    lines.push_back(fmt::format("- {} | locations={}", duplicate.id, fmt::join(places, ", ")));
  }
  section(out, "Duplicate anchors:", lines);

  lines.clear();
  for (const Page& page : first(h.unanchored_pages, kShownUnanchored)) {
    lines.push_back(fmt::format("- {} | title={} | parse_error={}", page.id, page.title,
                                page.parse_error.value_or("")));
  }
  section(out, "Unanchored pages:", lines);

  lines.clear();
  for (const std::vector<Block>* blocks : {&h.flagged_blocks, &h.rejected_blocks}) {
    for (const Block& block : *blocks) {
      if (lines.size() >= kShownRiskBlocks) break;
      lines.push_back(
          fmt::format("- {} | page={} | line={} | verification={} | content={}", block.id,
                      block.page_id, block.src_line, display_verification(block.meta),
                      one_line(truncate_chars(trim_unicode(block.content), kRiskContentChars))));
    }
  }
  section(out, "Review-risk blocks:", lines);

  lines.clear();
  for (const PageSummary& page : context.pages) {
    lines.push_back(fmt::format("- {} | kind={} | title={} | summary={}", page.id, page.kind,
                                page.title,
                                one_line(truncate_chars(page.excerpt, kPageExcerptChars))));
  }
  section(out, "Known pages:", lines);

  lines.clear();
  if (!context.tags.empty()) lines.push_back(fmt::format("- {}", fmt::join(context.tags, ", ")));
  section(out, "Known tags:", lines);
  return truncate_chars(out, kContextChars);
}

}  // namespace

std::span<const DeadRef> shown_dead_refs(const MaintenanceContext& context) {
  return first(context.health.dead_refs, kShownRefs);
}

std::span<const AmbiguousLink> shown_ambiguous_links(const MaintenanceContext& context) {
  return first(context.health.ambiguous_links, kShownRefs);
}

std::span<const DuplicateAnchor> shown_duplicate_anchors(const MaintenanceContext& context) {
  return first(context.health.duplicate_anchors, kShownDuplicates);
}

WikiResult<MaintenanceContext> collect_maintenance_context(const WikiIndex& index) {
  MaintenanceContext context;
  WIKI_ASSIGN_OR_RETURN(context.health, build_health_report(index));
  WIKI_ASSIGN_OR_RETURN(std::vector<Page> pages, list_pages(index));
  for (const Page& page : first(pages, kMaxPages)) {
    context.pages.push_back(summarize_page_for_llm(index, page));
  }
  WIKI_ASSIGN_OR_RETURN(context.tags, top_tags(index, kMaxTags));
  return context;
}

std::string build_maintenance_prompt(const WikiWorkflowTask& task,
                                     const std::optional<std::string>& instructions,
                                     const MaintenanceContext& context) {
  return fmt::format(
      "Create a Wiki maintenance plan from the current index health report.\n"
      "\n"
      "Requirements:\n"
      "- Focus on link integrity, duplicate anchors, missing anchors, ambiguous links, weak "
      "organization, and review-risk blocks.\n"
      "- Do not invent pages, block ids, or targets that are not present in the context.\n"
      "- For dead refs and ambiguous links, suggest a target only when the context makes it "
      "likely.\n"
      "- Prefer conservative manual recommendations over automatic rewrites.\n"
      "- Use action \"manual\" unless the deterministic operation is assign-anchors or "
      "fix-duplicate-anchor.\n"
      "- Return JSON only. Do not wrap it in a code fence.\n"
      "\n"
      "JSON schema:\n"
      "{{\n"
      "  \"summary\": \"brief maintenance summary\",\n"
      "  \"recommendations\": [\n"
      "    {{\n"
      "      \"issue_type\": \"dead_ref | ambiguous_link | orphan | flagged_block | "
      "rejected_block | organization | tag_cleanup | other\",\n"
      "      \"title\": \"short operation title\",\n"
      "      \"rationale\": \"why this should be reviewed or changed\",\n"
      "      \"source_page\": \"pages/example.md or null\",\n"
      "      \"source_line\": 12,\n"
      "      \"target\": \"current unresolved/ambiguous target or null\",\n"
      "      \"suggested_target\": \"existing page/block/tag target or null\",\n"
      "      \"action\": \"manual\",\n"
      "      \"confidence\": 0.0\n"
      "    }}\n"
      "  ]\n"
      "}}\n"
      "\n"
      "Task title: {}\n"
      "User instructions: {}\n"
      "\n"
      "Wiki maintenance context:\n"
      "{}",
      task.title, instructions.value_or(""), context_text(context));
}

}  // namespace wiki
