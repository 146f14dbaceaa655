/*
 * Runs one plan step by matching its action text to a helper, which reads the payload, calls the
 * edit and builds the JSON value that describes the outcome. Required members are read before the
 * edit is called, so a step that lacks one fails without changing a page. Errors from the payload
 * or the edit travel back to the caller as the step's failure. Nothing is kept between calls; the
 * index is handed through to the edits.
 */
#include "workflow/workflow_operation.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "wiki_engine/edit/block_edits.h"
#include "wiki_engine/edit/fix_duplicate_anchor.h"
#include "wiki_engine/edit/ref_rewrite.h"
#include "wiki_engine/records/block_ops.h"

namespace wiki {
namespace {

// A payload member that is a JSON string; anything else counts as missing.
std::optional<std::string> text_member(const JsonValue& payload, std::string_view key) {
  if (!payload.is_object()) return std::nullopt;
  auto it = payload.find(key);
  if (it == payload.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

WikiResult<std::string> required_member(const WikiWorkflowOperation& operation,
                                        std::string_view key) {
  // A member of the wrong type reads as missing too: `{"from":7}` fails with "rewrite-ref
  // operation missing from".
  std::optional<std::string> value = text_member(operation.payload, key);
  if (!value) {
    return failure(WikiError::other(operation.action + " operation missing " + std::string(key)));
  }
  return *std::move(value);
}

WikiResult<JsonValue> write_block_step(const WikiIndex& index, const JsonValue& payload) {
  // The decoder reports a plain string, so it is wrapped as a JSON error to fit the step's result
  // type.
  Result<WriteBlockOp, std::string> op = write_block_op_from_value(payload);
  if (!op.ok()) return failure(WikiError::json(op.error()));
  WIKI_ASSIGN_OR_RETURN(WriteBlockResult written, write_block(index, *op));
  JsonValue result = JsonValue::object();
  result["page"] = op->page;
  result["result"] = write_block_result_to_value(written);
  return result;
}

WikiResult<JsonValue> assign_anchors_step(const WikiIndex& index,
                                          const WikiWorkflowOperation& operation) {
  WIKI_ASSIGN_OR_RETURN(std::string page, required_member(operation, "page"));
  WIKI_ASSIGN_OR_RETURN(std::vector<std::string> assigned, assign_anchors(index, page));
  JsonValue result = JsonValue::object();
  result["page"] = page;
  result["assigned"] = assigned;
  return result;
}

WikiResult<JsonValue> fix_duplicate_anchor_step(const WikiIndex& index,
                                                const WikiWorkflowOperation& operation) {
  WIKI_ASSIGN_OR_RETURN(std::string anchor, required_member(operation, "anchor"));
  WIKI_ASSIGN_OR_RETURN(FixDuplicateAnchorWorkflowResult fixed,
                        fix_duplicate_anchor(index, anchor));
  return fix_anchor_result_to_value(fixed);
}

WikiResult<JsonValue> rewrite_ref_step(const WikiIndex& index,
                                       const WikiWorkflowOperation& operation) {
  // Both members are read before either rewrite, so a missing `to` leaves the references
  // untouched. With both missing, the error names `from`.
  WIKI_ASSIGN_OR_RETURN(std::string from, required_member(operation, "from"));
  WIKI_ASSIGN_OR_RETURN(std::string to, required_member(operation, "to"));
  // One target may be a block or a page: both rewrites run, block
  // references first.
  WIKI_ASSIGN_OR_RETURN(uint64_t block_refs, rewrite_block_refs(index, from, to));
  WIKI_ASSIGN_OR_RETURN(uint64_t page_links, rewrite_page_links(index, from, to));
  JsonValue result = JsonValue::object();
  result["from"] = from;
  result["to"] = to;
  // One sum covers both kinds: one block reference and no page links gives 1.
  result["rewritten"] = block_refs + page_links;
  return result;
}

// Makes no edit and cannot fail, hence the plain value instead of a result. The payload is
// ignored; only the description is passed on.
JsonValue manual_step(const WikiWorkflowOperation& operation) {
  JsonValue result = JsonValue::object();
  result["manual"] = true;
  result["message"] = operation.description;
  return result;
}

}  // namespace

WikiResult<JsonValue> run_workflow_operation(const WikiIndex& index,
                                             const WikiWorkflowOperation& operation) {
  // The comparison is exact, so `Write-Block` matches nothing and ends in the unsupported error.
  const std::string& action = operation.action;
  if (action == "write-block") return write_block_step(index, operation.payload);
  if (action == "assign-anchors") return assign_anchors_step(index, operation);
  if (action == "fix-duplicate-anchor") return fix_duplicate_anchor_step(index, operation);
  if (action == "rewrite-ref") return rewrite_ref_step(index, operation);
  if (action == "manual") return manual_step(operation);
  return failure(WikiError::other("unsupported workflow operation: " + action));
}

}  // namespace wiki
