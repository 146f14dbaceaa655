/*
 * Turns the model's ingest reply into a workflow plan made of write-block steps; it only builds
 * the steps and writes no block itself. plan_from_llm_ingest puts one step for the source page
 * first and then one for each concept, and any name or path that fails its check gives up the
 * whole plan. Whether a concept extends a page or starts one is decided by looking its path up
 * among the context's concept pages. The links in the source step and the targets of the concept
 * steps come from the same path function, so they agree as long as both use it.
 */
#include "assist/llm_ingest_plan.h"

#include <algorithm>
#include <utility>

#include <fmt/format.h>

#include "assist/model_text.h"
#include "wiki_engine/assist/text_helpers.h"
#include "wiki_engine/records/block_ops.h"
#include "wiki_engine/syntax/inline_refs.h"
#include "wiki_engine/util/paths.h"
#include "wiki_engine/util/unicode.h"

namespace wiki {
namespace {

constexpr float kSourceConfidence = 0.7f;
// Used when the model gave a concept no confidence of its own.
constexpr float kDefaultConceptConfidence = 0.65f;
// Stands in when a concept has no claims or its first claim has a blank locator.
constexpr std::string_view kDefaultLocator = "LLM concept extraction";

// What every block of one plan records about where it came from.
struct PlanOrigin {
  std::string source_page;
  std::optional<std::string> agent_session_id;
  std::optional<std::string> model_id;
};

// 1.4 becomes 1 and -0.2 becomes 0, so a number the model put outside the range is moved to its
// edge, not rejected.
float clamp_unit(float v) { return std::clamp(v, 0.0f, 1.0f); }

// The tags "a" and "b" give "#a #b". No tags give an empty string, which callers test to leave out
// the whole tag paragraph.
std::string tag_line(const std::vector<std::string>& tags) {
  std::string line;
  for (const std::string& tag : tags) {
    if (!line.empty()) line += ' ';
    line += '#' + tag;
  }
  return line;
}

// A page the model named wins if it is known; otherwise the path is made from the concept's title.
// Both the step and the links to it must use this function, or a link could point to another page
// than the one written.
std::string concept_page_path(const LlmIngestConcept& concept_,
                              const std::vector<PageSummary>& concept_pages) {
  if (auto existing = resolve_existing_page(concept_, concept_pages)) return *existing;
  return "concepts/" + slugify(concept_.title) + ".md";
}

// The pointer refers to an element of `pages`, so it is valid only while that vector lives
// unchanged.
const PageSummary* known_page(std::string_view path, const std::vector<PageSummary>& pages) {
  for (const PageSummary& page : pages) {
    if (page.id == path) return &page;
  }
  return nullptr;
}

// Changes the error type: planning reports plain text, while the path check returns a wiki error.
Result<void, std::string> check_page_path(std::string_view path) {
  if (WikiResult<void> valid = validate_page_path(path); !valid.ok()) {
    return failure(valid.error().display());
  }
  return {};
}

// Each block made here is marked as generated and unreviewed, whatever confidence the model
// claims.
BlockMetaUpdate generated_meta(const PlanOrigin& from, std::string_view locator, float confidence) {
  BlockMetaUpdate meta;
  meta.source = Provenance::LlmGenerated;
  meta.source_doc = from.source_page;
  meta.source_locator = std::string(locator);
  meta.model_id = from.model_id;
  meta.confidence = confidence;
  meta.verification = VerificationStatus::Unreviewed;
  meta.agent_session_id = from.agent_session_id;
  return meta;
}

// The block goes last on its page and has no parent yet; concept_step sets one where it needs it.
WriteBlockOp block(std::string_view page, BlockKind kind, std::optional<uint8_t> heading_level,
                   std::string content, PropertyList properties, BlockMetaUpdate meta) {
  WriteBlockOp op;
  op.page = std::string(page);
  op.position = InsertPos::last();
  op.kind = kind;
  op.heading_level = heading_level;
  op.content = std::move(content);
  op.properties = std::move(properties);
  op.meta = std::move(meta);
  return op;
}

// The payload is turned into a value here, so children and parent must be in place before the
// call; later changes to the block would not reach the step.
WikiWorkflowOperation write_step(std::string id, std::string title, std::string description,
                                 const WriteBlockOp& payload) {
  WikiWorkflowOperation op;
  op.id = std::move(id);
  op.action = "write-block";
  op.title = std::move(title);
  op.description = std::move(description);
  op.payload = write_block_op_to_value(payload);
  op.requires_confirmation = true;
  return op;
}

// Heading and summary travel in one step, the paragraph as the heading's child, so both are
// confirmed together.
WikiWorkflowOperation source_step(const PlanOrigin& from, const LlmIngestPlan& plan,
                                  std::string_view title, std::string_view source_path,
                                  std::string_view related) {
  // The model's summary passes through model_text_as_data before the related links and tags are
  // added, so these do not go through it.
  std::string summary = model_text_as_data(plan.source_summary);
  if (!related.empty()) summary += fmt::format("\n\nRelated concepts: {}", related);
  const std::string tags = tag_line(normalize_tags(plan.tags));
  if (!tags.empty()) summary += "\n\n" + tags;

  WriteBlockOp heading = block(source_path, BlockKind::Heading, 1, std::string(title),
                               {{"source_doc", from.source_page}, {"status", "llm-planned"}},
                               generated_meta(from, "LLM source title", kSourceConfidence));
  heading.children.push_back(
      block(source_path, BlockKind::Paragraph, std::nullopt, std::move(summary),
            {{"source_doc", from.source_page}, {"source_locator", "LLM source summary"}},
            generated_meta(from, "LLM source summary", kSourceConfidence)));
  return write_step("llm-source-summary", fmt::format("Create or extend {}", source_path),
                    "Create a source page entry grounded in the imported raw Markdown.", heading);
}

// The parts come in a fixed order: summary, claims, a link to the import for known pages only, the
// supporting source, and the tags.
std::string concept_paragraph(const LlmIngestConcept& concept_, bool known,
                              std::string_view source_page, std::string_view source_path,
                              const std::string& tags) {
  std::string text = model_text_as_data(concept_.summary);
  // The blank line is added only after earlier text, so with an empty summary the paragraph can
  // begin directly with its claims.
  auto add_part = [&text](std::string_view part) {
    if (!text.empty()) text += "\n\n";
    text += part;
  };
  // A copy, because the concept is const. The texts must be converted before render_claims, which
  // inserts them as they are.
  std::vector<LlmIngestClaim> claims = concept_.claims;
  for (LlmIngestClaim& claim : claims) {
    claim.text = model_text_as_data(claim.text);
    claim.source_locator = model_text_one_line(claim.source_locator);
  }
  if (const std::string rendered = render_claims(claims); !rendered.empty()) {
    add_part("Claims:\n" + rendered);
  }
  if (known) {
    add_part(fmt::format("Imported update for existing concept: [[{}]]",
                         strip_md_suffixes(source_page)));
  }
  text += fmt::format("\n\nSupporting source: [[{}]]", strip_md_suffixes(source_path));
  if (!tags.empty()) text += "\n\n" + tags;
  return text;
}

WikiWorkflowOperation concept_step(const PlanOrigin& from, const LlmIngestPlan& plan,
                                   const LlmIngestConcept& concept_, size_t number,
                                   std::string_view concept_path, const PageSummary* known,
                                   std::string_view source_title, std::string_view source_path) {
  // This is only recorded in the "ingest_action" property. The shape of the step depends on
  // `known`, so a concept with the action "create" whose page is known still becomes an extension.
  const std::string action =
      concept_.action.value_or(known ? "extend_existing" : std::string("create"));
  // The concept's own tags come before those of the whole plan.
  std::vector<std::string> all_tags = concept_.tags;
  all_tags.insert(all_tags.end(), plan.tags.begin(), plan.tags.end());
  const std::string tags = tag_line(normalize_tags(all_tags));
  std::string locator(kDefaultLocator);
  // Only the first claim's locator stands for the whole concept; the others still appear in the
  // claim lines. The trimmed view serves to recognise a blank one.
  if (!concept_.claims.empty()) {
    const std::string_view first = trim_unicode(concept_.claims.front().source_locator);
    if (!first.empty()) locator = model_text_one_line(first);
  }
  const float confidence = clamp_unit(concept_.confidence.value_or(kDefaultConceptConfidence));
  const BlockMetaUpdate meta = generated_meta(from, locator, confidence);
  const std::string source_link = fmt::format("[[{}]]", strip_md_suffixes(source_path));
  std::string paragraph =
      concept_paragraph(concept_, known != nullptr, from.source_page, source_path, tags);

  WriteBlockOp payload;
  const std::string status = known ? "llm-extended" : "llm-draft";
  // Three cases. A known page with a first heading gets one paragraph under that heading. A known
  // page without one gets a level 2 heading with the paragraph below it. A new page gets a level 1
  // heading made from the concept's title.
  if (known && known->first_heading_id) {
    // Without a heading of its own, this paragraph has to carry all five properties; the other
    // branch divides them between heading and paragraph.
    payload = block(concept_path, BlockKind::Paragraph, std::nullopt, std::move(paragraph),
                    {{"source", source_link},
                     {"status", status},
                     {"ingest_action", action},
                     {"source_doc", from.source_page},
                     {"source_locator", locator}},
                    meta);
    // With a parent set, the last position asked for in `block` is meant to be read under that
    // heading.
    payload.parent = *known->first_heading_id;
  } else {
    const uint8_t level = known ? 2 : 1;
    std::string heading = known ? fmt::format("Imported update from {}", source_title)
                                : model_text_as_data(concept_.title);
    payload = block(concept_path, BlockKind::Heading, level, std::move(heading),
                    {{"source", source_link}, {"status", status}, {"ingest_action", action}}, meta);
    // Uses the same metadata as its heading, so locator and confidence are the same for both.
    payload.children.push_back(
        block(concept_path, BlockKind::Paragraph, std::nullopt, std::move(paragraph),
              {{"source_doc", from.source_page}, {"source_locator", locator}}, meta));
  }
  const std::string id = fmt::format("llm-concept-{}", number);
  if (known) {
    return write_step(id, fmt::format("Extend existing {}", concept_path),
                      "Add source-grounded notes to an existing concept instead of creating a "
                      "duplicate.",
                      payload);
  }
  return write_step(id, fmt::format("Create or extend {}", concept_path),
                    "Create a reusable concept seed that an agent can refine with more specific "
                    "claims.",
                    payload);
}

}  // namespace

// Only a page listed in `concept_pages` is accepted, so a path the model made up gives nothing and
// the caller falls back to the title. " concepts/cache " is trimmed and completed to
// "concepts/cache.md" before the lookup, which is exact.
std::optional<std::string> resolve_existing_page(const LlmIngestConcept& concept_,
                                                 const std::vector<PageSummary>& concept_pages) {
  if (!concept_.existing_page) return std::nullopt;
  std::string path(trim_unicode(*concept_.existing_page));
  if (path.empty()) return std::nullopt;
  if (!path.ends_with(".md")) path += ".md";
  if (known_page(path, concept_pages) == nullptr) return std::nullopt;
  return path;
}

std::string render_claims(const std::vector<LlmIngestClaim>& claims) {
  std::string out;
  for (const LlmIngestClaim& claim : claims) {
    if (!out.empty()) out += '\n';
    // Both branches as views: a mixed conditional would make a temporary.
    const std::string_view locator = claim.source_locator.empty()
                                         ? std::string_view("imported document")
                                         : std::string_view(claim.source_locator);
    std::string confidence;
    if (claim.confidence) {
      confidence = fmt::format(", confidence {:.2f}", clamp_unit(*claim.confidence));
    }
    out += fmt::format("- {} ({}{})", claim.text, locator, confidence);
  }
  return out;
}

// Two concepts that lead to the same page are both listed, so a link can occur twice.
std::string render_related_concepts(const std::vector<LlmIngestConcept>& concepts,
                                    const std::vector<PageSummary>& concept_pages) {
  std::string out;
  for (const LlmIngestConcept& concept_ : concepts) {
    if (!out.empty()) out += ", ";
    out += fmt::format("[[{}]]", strip_md_suffixes(concept_page_path(concept_, concept_pages)));
  }
  return out;
}

Result<WikiWorkflowPlan, std::string> plan_from_llm_ingest(
    std::string_view source_page, const LlmIngestPlan& plan, const IngestContext& context,
    const std::optional<std::string>& agent_session_id,
    const std::optional<std::string>& model_id) {
  const PlanOrigin from{std::string(source_page), agent_session_id, model_id};
  const std::string title(trim_unicode(plan.source_title));
  // Must come before the path and the heading are built, since both use the title directly.
  WIKI_TRY(check_model_name("source title", title));
  // The path has to be checked after slugify, because that is the form in which the step uses it.
  const std::string source_path = "sources/" + slugify(title) + ".md";
  WIKI_TRY(check_page_path(source_path));

  WikiWorkflowPlan out;
  // The related links are made from all concepts before the loop checks them. That is harmless to
  // the result, since a failed check below discards this step too.
  out.operations.push_back(
      source_step(from, plan, title, source_path,
                  render_related_concepts(plan.concepts, context.concept_pages)));
  for (size_t i = 0; i < plan.concepts.size(); ++i) {
    const LlmIngestConcept& concept_ = plan.concepts[i];
    WIKI_TRY(check_model_name("concept title", concept_.title));
    const std::string path = concept_page_path(concept_, context.concept_pages);
    WIKI_TRY(check_page_path(path));
    // The lookup uses the final path, so a concept counts as known also when the model named no
    // page but the path made from its title is already in the list. Step numbers start at 1: the
    // first concept is "llm-concept-1".
    out.operations.push_back(concept_step(from, plan, concept_, i + 1, path,
                                          known_page(path, context.concept_pages), title,
                                          source_path));
  }

  // One step was added per concept, so this is the number of operations less the source step.
  const size_t concepts = plan.concepts.size();
  const size_t candidates = context.similar_candidates.size();
  // A missing model id does not equal the fallback's name, so such a plan gets the wording for a
  // language model.
  if (model_id == kLocalFallbackModel) {
    out.summary = fmt::format(
        "Local fallback generated {} conservative concept seeds from {} using {} similar "
        "candidates. Configure an OpenAI-compatible LLM for richer extraction.",
        concepts, source_page, candidates);
    out.warnings = {
        "Local fallback concept seeds are conservative and should be reviewed before "
        "approval."};
  } else {
    out.summary = fmt::format(
        "LLM extracted {} concepts from {} using {} similar candidates. Review the generated "
        "source and concept operations before applying.",
        concepts, source_page, candidates);
    out.warnings = {"LLM-generated concept extraction should be reviewed before approval."};
  }
  return out;
}

}  // namespace wiki
