/*
 * Converts block operations, their insert positions and their results to and from JSON. Most
 * functions forward to the shared templates, but InsertPos has a codec of its own, because its id
 * belongs to only two of its four types. That codec writes an object and reads either an object or
 * an array, and both readers share read_tag and has_id.
 */
#include "wiki_engine/records/block_ops.h"

#include <optional>

#include "wiki_engine/util/enum_texts.h"

namespace wiki {
namespace {

// One table serves both directions: tag_of writes from it and read_tag matches against it, so a
// changed text changes what is written and what is accepted.
constexpr auto kTags = enum_texts<InsertPosType>("first", "last", "after", "before");

std::string_view tag_of(InsertPosType type) { return enum_text(kTags, type); }

// The tag must be one of the four texts, exactly.
JsonStatus read_tag(const JsonValue& tag, InsertPosType& out) {
  if (!tag.is_string()) return json_detail::type_error(tag, "variant identifier");
  const std::string& text = tag.get_ref<const std::string&>();
  std::optional<InsertPosType> type = enum_from_text<InsertPosType>(kTags, text);
  if (!type) return failure(unknown_variant_error(text, kTags));
  out = *type;
  return {};
}

// Decides for the writer and both readers whether an id goes with the type.
bool has_id(InsertPosType type) {
  return type == InsertPosType::After || type == InsertPosType::Before;
}

// Called only for types that have an id, so whatever is not After is Before.
std::string_view variant_length_text(InsertPosType type) {
  return type == InsertPosType::After ? "struct variant InsertPos::After with 1 element"
                                      : "struct variant InsertPos::Before with 1 element";
}

// An id beside "first" or "last" is ignored here, while the array form rejects it.
JsonStatus from_object(const JsonValue& v, InsertPos& out) {
  auto tag = v.find("type");
  if (tag == v.end()) return failure(missing_field_error("type"));
  WIKI_TRY(read_tag(*tag, out.type));
  // The caller's InsertPos may hold an id from an earlier read, which must not survive under
  // "first" or "last".
  out.id.clear();
  if (!has_id(out.type)) return {};
  auto id = v.find("id");
  if (id == v.end()) return failure(missing_field_error("id"));
  return Codec<std::string>::from_value(*id, out.id);
}

// [tag] or [tag, id]: the elements after the tag are the variant's fields.
JsonStatus from_array(const JsonValue& v, InsertPos& out) {
  if (v.empty()) return failure(missing_field_error("type"));
  WIKI_TRY(read_tag(v[0], out.type));
  out.id.clear();
  // Lengths in the errors leave out the tag: ["after", "x", "y"] has a rest of 2 and is refused,
  // ["after", "x"] has 1 and is read.
  const std::size_t rest = v.size() - 1;
  if (!has_id(out.type)) {
    if (rest != 0) return failure(invalid_length_error(rest, "0 elements in sequence"));
    return {};
  }
  if (rest == 0) return failure(invalid_length_error(0, variant_length_text(out.type)));
  if (rest > 1) return failure(invalid_length_error(rest, "1 element in sequence"));
  return Codec<std::string>::from_value(v[1], out.id);
}

}  // namespace

void Codec<InsertPos>::write(const InsertPos& pos, JsonWriter& w) { w.value(to_value(pos)); }

JsonValue Codec<InsertPos>::to_value(const InsertPos& pos) {
  JsonValue object = JsonValue::object();
  object["type"] = std::string(tag_of(pos.type));
  if (has_id(pos.type)) object["id"] = pos.id;
  return object;
}

// The value is read whole before it is interpreted, since the keys of an object may come in either
// order.
JsonStatus Codec<InsertPos>::read(JsonReader& r, InsertPos& out) {
  WIKI_ASSIGN_OR_RETURN(JsonValue value, r.read_value());
  JsonStatus status = from_value(value, out);
  if (!status.ok()) return failure(r.error(status.error()));
  return {};
}

// The type is stored before the id is checked, so after a failure out may already be changed and
// should not be used.
JsonStatus Codec<InsertPos>::from_value(const JsonValue& v, InsertPos& out) {
  if (v.is_object()) return from_object(v, out);
  if (v.is_array()) return from_array(v, out);
  return json_detail::type_error(v, "internally tagged enum InsertPos");
}

JsonValue insert_pos_to_value(const InsertPos& pos) { return to_json_value(pos); }
Result<InsertPos, std::string> insert_pos_from_value(const JsonValue& value) {
  return read_json_value<InsertPos>(value);
}

JsonValue write_block_op_to_value(const WriteBlockOp& op) { return to_json_value(op); }
Result<WriteBlockOp, std::string> write_block_op_from_value(const JsonValue& value) {
  return read_json_value<WriteBlockOp>(value);
}

JsonValue block_meta_update_to_value(const BlockMetaUpdate& update) {
  return to_json_value(update);
}
Result<BlockMetaUpdate, std::string> block_meta_update_from_value(const JsonValue& value) {
  return read_json_value<BlockMetaUpdate>(value);
}

// Update, delete and move operations are only read here, and the results further down are only
// written.
Result<UpdateBlockOp, std::string> update_block_op_from_value(const JsonValue& value) {
  return read_json_value<UpdateBlockOp>(value);
}
Result<DeleteBlockOp, std::string> delete_block_op_from_value(const JsonValue& value) {
  return read_json_value<DeleteBlockOp>(value);
}
Result<MoveBlockOp, std::string> move_block_op_from_value(const JsonValue& value) {
  return read_json_value<MoveBlockOp>(value);
}

JsonValue write_block_result_to_value(const WriteBlockResult& result) {
  return to_json_value(result);
}
void write_write_block_result_json(const WriteBlockResult& result, std::string& out) {
  write_json_text(result, out);
}
void write_block_edit_result_json(const BlockEditResult& result, std::string& out) {
  write_json_text(result, out);
}

}  // namespace wiki
