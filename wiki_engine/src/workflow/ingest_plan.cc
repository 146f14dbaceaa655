/*
 * Turns an ingest task into a plan of proposed page edits without writing to the wiki.
 * build_ingest_plan reads the imported page, settles on one title and slug, and derives both
 * target pages from them. It then builds two heading-and-paragraph trees and serializes each into
 * the payload of a step that apply_workflow can run later. A task without a source page gets a
 * single manual step instead. Problems reading the page or finding it in the index lead to
 * fallback text, not to an error.
 */
#include "workflow/ingest_plan.h"

#include <optional>
#include <utility>
#include <vector>

#include "wiki_engine/assist/text_helpers.h"
#include "wiki_engine/query/query_pages.h"
#include "wiki_engine/records/block_ops.h"
#include "wiki_engine/records/page.h"
#include "wiki_engine/util/file_io.h"
#include "wiki_engine/util/paths.h"
#include "wiki_engine/util/unicode.h"

namespace wiki {
namespace {

// The line that takes the text past the first limit is still kept whole, and the second limit then
// cuts the result. For example, a 400-character line followed by a 200-character one joins to 601
// characters and is cut to 500.
constexpr size_t kExcerptStopChars = 420;
constexpr size_t kExcerptMaxChars = 500;
constexpr std::string_view kNoExcerpt = "Imported content needs manual summarization.";

std::string join_pieces(const std::vector<std::string>& pieces) {
  std::string joined;
  for (size_t i = 0; i < pieces.size(); ++i) {
    if (i) joined += ' ';
    joined += pieces[i];
  }
  return joined;
}

// Counts UTF-8 code points by leaving out continuation bytes, whose top two bits are 10. "é" is
// the two bytes C3 A9 and counts as 1, so accented text is not cut short by its byte length.
size_t char_count(std::string_view text) {
  size_t count = 0;
  for (unsigned char c : text) count += (c & 0xC0) != 0x80;
  return count;
}

// Expects a line that is already trimmed, since the tests look at its very first characters. They
// apply anywhere in the text, not just at its top, so a horizontal rule of dashes in the body is
// dropped too.
bool is_skipped_line(std::string_view line) {
  return line.empty() || line.starts_with("---") || line.starts_with("source::") ||
         line.starts_with("method::") || line.starts_with("format::");
}

// The id without its ".md" endings: the text a link names the page by.
std::string page_stem(std::string_view page_id) {
  while (page_id.ends_with(".md")) page_id.remove_suffix(3);
  return std::string(page_id);
}

// Prefers the indexed title and falls back to the task's when the page is not indexed or its title
// is blank. The fallback removes the "Ingest " that task_title puts in front, repeatedly, so
// "Ingest Ingest notes" gives "notes".
std::string ingest_title(const WikiIndex& index, const WikiWorkflowTask& task,
                         std::string_view page_id) {
  WikiResult<Page> page = get_page(index, page_id);
  if (page.ok()) {
    // The title view below points into this string, so it has to stay a named local until the copy
    // is returned.
    const std::string unanchored = without_anchors(page->title);
    std::string_view title = trim_unicode(unanchored);
    if (!title.empty()) return std::string(title);
  }
  std::string_view title = task.title;
  while (title.starts_with("Ingest ")) title.remove_prefix(7);
  return std::string(title);
}

// `page` is the imported page the content came from, not the page the block is written to. Blocks
// start out unreviewed whatever their confidence.
BlockMetaUpdate provenance(Provenance source, const std::string& page, std::string locator,
                           float confidence) {
  BlockMetaUpdate meta;
  meta.source = source;
  meta.source_doc = page;
  meta.source_locator = std::move(locator);
  meta.confidence = confidence;
  meta.verification = VerificationStatus::Unreviewed;
  return meta;
}

// A level-1 heading at the end of `page` with one paragraph under it.
WriteBlockOp heading_with_paragraph(const std::string& page, const std::string& title,
                                    PropertyList heading_properties, BlockMetaUpdate heading_meta,
                                    std::string paragraph, PropertyList paragraph_properties,
                                    BlockMetaUpdate paragraph_meta) {
  WriteBlockOp child;
  child.page = page;
  child.position = InsertPos::last();
  child.kind = BlockKind::Paragraph;
  child.content = std::move(paragraph);
  child.properties = std::move(paragraph_properties);
  child.meta = std::move(paragraph_meta);

  WriteBlockOp heading;
  heading.page = page;
  heading.position = InsertPos::last();
  heading.kind = BlockKind::Heading;
  heading.heading_level = 1;
  heading.content = title;
  heading.properties = std::move(heading_properties);
  heading.meta = std::move(heading_meta);
  // The paragraph travels inside the heading's children, so one write-block step carries both
  // blocks.
  heading.children.push_back(std::move(child));
  return heading;
}

// The operation is stored as its JSON value because the plan is saved with the task and run later
// from the store, when the WriteBlockOp itself is gone.
WikiWorkflowOperation write_block_operation(std::string id, const std::string& page,
                                            std::string description, const WriteBlockOp& op) {
  WikiWorkflowOperation operation;
  operation.id = std::move(id);
  operation.action = "write-block";
  operation.title = "Create or extend " + page;
  operation.description = std::move(description);
  operation.payload = write_block_op_to_value(op);
  operation.requires_confirmation = true;
  return operation;
}

// The one step is created as skipped, so applying this plan to a new task runs nothing and ends as
// completed with a skipped count of 1.
WikiWorkflowPlan plan_without_page() {
  WikiWorkflowPlan plan;
  plan.summary =
      "No imported Markdown page was produced. The workflow is recorded for manual follow-up.";
  plan.operations.push_back(manual_operation(
      "inspect-source", "Inspect source manually",
      "The source did not produce an indexed Markdown page. Inspect the raw import before "
      "organizing knowledge."));
  plan.warnings.push_back("No source_page is available.");
  return plan;
}

}  // namespace

std::string ingest_excerpt(std::string_view text) {
  std::vector<std::string> pieces;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // Without a newline the rest of the text is the last line, and removing all of it ends the
    // loop.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    line = trim_unicode(line);
    if (is_skipped_line(line)) continue;
    // A line made only of "#" yields npos here; the minimum turns that into the line's length,
    // because removing more than a view holds is undefined behaviour.
    line.remove_prefix(std::min(line.find_first_not_of('#'), line.size()));
    pieces.emplace_back(trim_unicode(line));
    // Measured on the joined text so that the separating spaces count: two pieces of 210
    // characters make 421 and stop the loop.
    if (char_count(join_pieces(pieces)) > kExcerptStopChars) break;
  }
  const std::string joined = join_pieces(pieces);
  // Reached with empty input, as after a failed read, or when no line left any text.
  if (joined.empty()) return std::string(kNoExcerpt);
  return std::string(utf8_prefix(joined, kExcerptMaxChars));
}

WikiWorkflowOperation manual_operation(std::string id, std::string title, std::string description) {
  WikiWorkflowOperation operation;
  operation.id = std::move(id);
  operation.action = "manual";
  operation.title = std::move(title);
  operation.description = std::move(description);
  operation.payload = JsonValue::object();
  // run_plan executes pending steps only and counts the skipped ones into the report, so this
  // status keeps the step from running yet visible in the totals.
  operation.status = WikiWorkflowStepStatus::Skipped;
  return operation;
}

WikiWorkflowPlan build_ingest_plan(const WikiIndex& index, const WikiWorkflowTask& task) {
  if (!task.source_page) return plan_without_page();
  const std::string& page = *task.source_page;

  // Stays empty if the path is invalid, does not resolve inside the root or cannot be read;
  // ingest_excerpt then supplies its fallback sentence. The path is validated before the disk is
  // touched.
  std::string text;
  if (validate_page_path(page).ok()) {
    WikiResult<std::filesystem::path> file = page_file_inside_root(index.root(), page);
    if (file.ok()) {
      WikiResult<std::string> read = read_text_file(*file);
      if (read.ok()) text = without_anchors(*read);
    }
  }
  const std::string title = ingest_title(index, task, page);
  // One slug names both pages: "notes" gives "sources/notes.md" and "concepts/notes.md", linked as
  // "[[sources/notes]]". Imports that share a slug share these pages, and their entries go at the
  // end.
  const std::string slug = slugify(title);
  const std::string source_page = "sources/" + slug + ".md";
  const std::string concept_page = "concepts/" + slug + ".md";
  const std::string source_link = "[[" + page_stem(source_page) + "]]";

  const WriteBlockOp source_entry = heading_with_paragraph(
      source_page, title, {{"source_doc", page}, {"status", "imported"}},
      provenance(Provenance::DirectExtract, page, "document title", 1.0f),
      "Imported source: [[" + page_stem(page) + "]]",
      {{"source_doc", page}, {"source_locator", "imported document"}},
      provenance(Provenance::DirectExtract, page, "imported document", 1.0f));
  // The heading's "source" property and the closing link name the new source page, while the
  // provenance names the imported page itself.
  const WriteBlockOp concept_seed =
      heading_with_paragraph(concept_page, title, {{"source", source_link}, {"status", "draft"}},
                             provenance(Provenance::LlmGenerated, page, "document summary", 0.6f),
                             ingest_excerpt(text) + "\n\nSupporting source: " + source_link,
                             {{"source_doc", page}, {"source_locator", "summary excerpt"}},
                             provenance(Provenance::LlmGenerated, page, "summary excerpt", 0.6f));

  WikiWorkflowPlan plan;
  plan.summary = "Plan to organize " + page +
                 " into one source page and one concept seed. Agents may inspect and add more "
                 "write-block operations in later workflow versions.";
  // Steps run in list order, so the source page is attempted before the concept seed that links to
  // it. A failure of the first does not stop the second.
  plan.operations.push_back(write_block_operation(
      "source-summary", source_page,
      "Create a source page entry grounded in the imported raw Markdown.", source_entry));
  plan.operations.push_back(write_block_operation(
      "concept-seed", concept_page,
      "Create a reusable concept seed that an agent can refine with more specific claims.",
      concept_seed));
  plan.warnings.push_back(
      "This deterministic plan is intentionally conservative; synthesized concept detail should "
      "be reviewed or extended by an agent before approval.");
  return plan;
}

}  // namespace wiki
