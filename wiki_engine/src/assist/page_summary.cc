/*
 * Builds a page's summary from its index row plus its outline, which supplies both the excerpt and
 * the heading id; if the outline can't be read, those two fields keep their defaults.
 */
#include <string>

#include "wiki_engine/assist/text_helpers.h"
#include "wiki_engine/query/outline.h"

namespace wiki {
namespace {

constexpr size_t kSummaryExcerptChars = 700;

}  // namespace

PageSummary summarize_page_for_llm(const WikiIndex& index, const Page& page) {
  PageSummary summary;
  summary.id = page.id;
  summary.title = page.title;
  summary.kind = std::string(to_text(page.kind.value_or(PageKind::Page)));
  // A prompt is still worth sending without the excerpt.
  if (WikiResult<OutlineNode> outline = page_outline(index, page.id); outline.ok()) {
    summary.excerpt = outline_excerpt(*outline, kSummaryExcerptChars);
    // Headings nested deeper are not searched, and the first match in outline order wins.
    for (const OutlineNode& top : outline->children) {
      if (top.block.kind == BlockKind::Heading && top.block.heading_level == 1) {
        summary.first_heading_id = top.block.id;
        break;
      }
    }
  }
  return summary;
}

}  // namespace wiki
