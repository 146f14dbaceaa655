// Block operations: where a block goes (InsertPos), the writes, updates,
// deletions, moves and metadata updates of one block, and their results.
// They arrive as command arguments and workflow payloads (generic JSON
// values, object or array form) and leave as values or compact text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "wiki_engine/json/record.h"
#include "wiki_engine/records/edit_results_json.h"
#include "wiki_engine/records/enums_json.h"

namespace wiki {

enum class InsertPosType { First, Last, After, Before };

// An object tagged by "type"; After and Before also carry the "id" of the
// block they are relative to (not checked here).
struct InsertPos {
  InsertPosType type = InsertPosType::Last;
  std::string id;  // After and Before only

  static InsertPos first() { return {InsertPosType::First, {}}; }
  static InsertPos last() { return {InsertPosType::Last, {}}; }
  static InsertPos after(std::string id) { return {InsertPosType::After, std::move(id)}; }
  static InsertPos before(std::string id) { return {InsertPosType::Before, std::move(id)}; }

  bool operator==(const InsertPos&) const = default;
};

using PropertyList = std::vector<std::pair<std::string, std::string>>;

// A partial change of a block's metadata; none leaves a value unchanged.
struct BlockMetaUpdate {
  std::optional<Provenance> source;
  std::optional<std::string> source_doc;
  std::optional<std::string> source_locator;
  std::optional<std::string> model_id;
  std::optional<float> confidence;
  std::optional<VerificationStatus> verification;
  std::optional<std::string> agent_session_id;
  std::optional<std::string> reviewed_by;
  std::optional<int64_t> reviewed_at;
  std::optional<std::string> review_note;  // blank after trimming removes the note
  bool clear_review_note = false;          // wins over review_note

  bool operator==(const BlockMetaUpdate&) const = default;
};

// Inserts one block and the blocks under it. Of a child only the block's
// own content fields (kind to properties) and `meta` take effect.
struct WriteBlockOp {
  std::string page;
  std::optional<std::string> expected_hash;
  std::optional<std::string> parent;  // blank counts as none
  InsertPos position;
  BlockKind kind = BlockKind::Paragraph;
  std::string content;
  std::optional<uint8_t> heading_level;
  std::optional<std::string> code_lang;
  std::optional<std::string> media_path;
  std::vector<WriteBlockOp> children;
  PropertyList properties;
  std::optional<BlockMetaUpdate> meta;
  bool dry_run = false;

  bool operator==(const WriteBlockOp&) const = default;
};

// Changes one block in place; none keeps the current value.
struct UpdateBlockOp {
  std::string block_id;
  std::optional<std::string> expected_hash;
  std::optional<BlockKind> kind;
  std::optional<std::string> content;
  std::optional<uint8_t> heading_level;
  std::optional<std::string> code_lang;
  std::optional<std::string> media_path;
  std::optional<PropertyList> properties;  // replaces the whole list
  bool dry_run = false;
};

struct DeleteBlockOp {
  std::string block_id;
  std::optional<std::string> expected_hash;
  bool include_children = true;
  bool dry_run = false;
};

struct MoveBlockOp {
  std::string block_id;
  std::optional<std::string> expected_hash;
  InsertPos position;
  bool include_children = true;
  bool dry_run = false;
};

// InsertPos is an internally tagged enumeration, not a record; it is read
// from a generic value (text goes through one), with its own messages.
template <>
struct Codec<InsertPos> {
  static void write(const InsertPos& pos, JsonWriter& w);
  static JsonValue to_value(const InsertPos& pos);
  static JsonStatus read(JsonReader& r, InsertPos& out);
  static JsonStatus from_value(const JsonValue& v, InsertPos& out);
};

// Array forms may leave off the defaulted trailing fields; an
// `expected_hash` left off is passed over, so a one-element WriteBlockOp
// or MoveBlockOp array names position 2 as missing.
template <>
struct RecordTraits<BlockMetaUpdate> {
  static constexpr std::string_view name = "BlockMetaUpdate";
  static inline const auto fields =
      std::make_tuple(optional_field("source", &BlockMetaUpdate::source),
                      optional_field("source_doc", &BlockMetaUpdate::source_doc),
                      optional_field("source_locator", &BlockMetaUpdate::source_locator),
                      optional_field("model_id", &BlockMetaUpdate::model_id),
                      optional_field("confidence", &BlockMetaUpdate::confidence),
                      optional_field("verification", &BlockMetaUpdate::verification),
                      optional_field("agent_session_id", &BlockMetaUpdate::agent_session_id),
                      optional_field("reviewed_by", &BlockMetaUpdate::reviewed_by),
                      optional_field("reviewed_at", &BlockMetaUpdate::reviewed_at),
                      defaulted_field("review_note", &BlockMetaUpdate::review_note),
                      defaulted_field("clear_review_note", &BlockMetaUpdate::clear_review_note));
};

template <>
struct RecordTraits<WriteBlockOp> {
  static constexpr std::string_view name = "WriteBlockOp";
  static inline const auto fields = std::make_tuple(
      field("page", &WriteBlockOp::page),
      defaulted_field("expected_hash", &WriteBlockOp::expected_hash),
      optional_field("parent", &WriteBlockOp::parent), field("position", &WriteBlockOp::position),
      field("kind", &WriteBlockOp::kind), field("content", &WriteBlockOp::content),
      defaulted_field("heading_level", &WriteBlockOp::heading_level),
      defaulted_field("code_lang", &WriteBlockOp::code_lang),
      defaulted_field("media_path", &WriteBlockOp::media_path),
      defaulted_field("children", &WriteBlockOp::children),
      defaulted_field("properties", &WriteBlockOp::properties),
      defaulted_field("meta", &WriteBlockOp::meta),
      defaulted_field("dry_run", &WriteBlockOp::dry_run));
};

template <>
struct RecordTraits<UpdateBlockOp> {
  static constexpr std::string_view name = "UpdateBlockOp";
  static inline const auto fields =
      std::make_tuple(field("block_id", &UpdateBlockOp::block_id),
                      defaulted_field("expected_hash", &UpdateBlockOp::expected_hash),
                      defaulted_field("kind", &UpdateBlockOp::kind),
                      defaulted_field("content", &UpdateBlockOp::content),
                      defaulted_field("heading_level", &UpdateBlockOp::heading_level),
                      defaulted_field("code_lang", &UpdateBlockOp::code_lang),
                      defaulted_field("media_path", &UpdateBlockOp::media_path),
                      defaulted_field("properties", &UpdateBlockOp::properties),
                      defaulted_field("dry_run", &UpdateBlockOp::dry_run));
};

template <>
struct RecordTraits<DeleteBlockOp> {
  static constexpr std::string_view name = "DeleteBlockOp";
  static inline const auto fields =
      std::make_tuple(field("block_id", &DeleteBlockOp::block_id),
                      defaulted_field("expected_hash", &DeleteBlockOp::expected_hash),
                      defaulted_field("include_children", &DeleteBlockOp::include_children, true),
                      defaulted_field("dry_run", &DeleteBlockOp::dry_run));
};

template <>
struct RecordTraits<MoveBlockOp> {
  static constexpr std::string_view name = "MoveBlockOp";
  static inline const auto fields =
      std::make_tuple(field("block_id", &MoveBlockOp::block_id),
                      defaulted_field("expected_hash", &MoveBlockOp::expected_hash),
                      field("position", &MoveBlockOp::position),
                      defaulted_field("include_children", &MoveBlockOp::include_children, true),
                      defaulted_field("dry_run", &MoveBlockOp::dry_run));
};

JsonValue insert_pos_to_value(const InsertPos& pos);
Result<InsertPos, std::string> insert_pos_from_value(const JsonValue& value);

JsonValue write_block_op_to_value(const WriteBlockOp& op);
Result<WriteBlockOp, std::string> write_block_op_from_value(const JsonValue& value);

JsonValue block_meta_update_to_value(const BlockMetaUpdate& update);
Result<BlockMetaUpdate, std::string> block_meta_update_from_value(const JsonValue& value);

// Command arguments only: these three are read, never written.
Result<UpdateBlockOp, std::string> update_block_op_from_value(const JsonValue& value);
Result<DeleteBlockOp, std::string> delete_block_op_from_value(const JsonValue& value);
Result<MoveBlockOp, std::string> move_block_op_from_value(const JsonValue& value);

JsonValue write_block_result_to_value(const WriteBlockResult& result);
// Compact command results, keys in declaration order.
void write_write_block_result_json(const WriteBlockResult& result, std::string& out);
void write_block_edit_result_json(const BlockEditResult& result, std::string& out);

}  // namespace wiki
