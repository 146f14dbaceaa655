// The command contract (contract/commands.json) as the tests read it, and
// the check of a JSON value against one of its type texts: `string`,
// `boolean`, `integer`, `number`, `null`, `json` (any value), an
// enumeration or record of the contract, `T[]`, `[A, B]` and `T | null`.
// A record is an object with every field of its table and no other key; a
// field marked optional may be left out.
#pragma once

#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "wiki_engine/json/value.h"

namespace wiki::testing {

inline JsonValue read_contract_file() {
  std::ifstream in(DIDURAZIV_CONTRACT_FILE, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return JsonValue::parse(text.str());
}

namespace contract_detail {

// The elements of "[A, B]", split at the top level only.
inline std::vector<std::string> tuple_elements(std::string_view inner) {
  std::vector<std::string> out;
  int depth = 0;
  std::string current;
  for (char c : inner) {
    if (c == '[') ++depth;
    if (c == ']') --depth;
    if (c == ',' && depth == 0) {
      out.push_back(current);
      current.clear();
      continue;
    }
    if (c != ' ' || !current.empty()) current += c;
  }
  out.push_back(current);
  return out;
}

inline std::string text_of(const JsonValue& value) {
  std::string text = value.dump();
  return text.size() > 60 ? text.substr(0, 60) + "..." : text;
}

}  // namespace contract_detail

// Where `value` first leaves `type`, as "<path>: <what>", or "" when it is
// of that type throughout.
inline std::string type_mismatch(const JsonValue& contract, std::string_view type,
                                 const JsonValue& value, const std::string& at = "reply") {
  using contract_detail::text_of;
  constexpr std::string_view kNullable = " | null";
  if (type.ends_with(kNullable)) {
    if (value.is_null()) return "";
    type.remove_suffix(kNullable.size());
  }
  const std::string wanted(type);
  const std::string wrong = at + ": " + text_of(value) + " is not " + wanted;
  if (type.ends_with("[]")) {
    if (!value.is_array()) return wrong;
    const std::string_view item = type.substr(0, type.size() - 2);
    for (size_t i = 0; i < value.size(); ++i) {
      std::string found =
          type_mismatch(contract, item, value[i], at + "[" + std::to_string(i) + "]");
      if (!found.empty()) return found;
    }
    return "";
  }
  if (type.starts_with("[")) {
    const std::vector<std::string> items =
        contract_detail::tuple_elements(type.substr(1, type.size() - 2));
    if (!value.is_array() || value.size() != items.size()) return wrong;
    for (size_t i = 0; i < items.size(); ++i) {
      std::string found =
          type_mismatch(contract, items[i], value[i], at + "[" + std::to_string(i) + "]");
      if (!found.empty()) return found;
    }
    return "";
  }
  if (type == "json") return "";
  if (type == "string") return value.is_string() ? "" : wrong;
  if (type == "boolean") return value.is_boolean() ? "" : wrong;
  if (type == "integer") return value.is_number_integer() ? "" : wrong;
  if (type == "number") return value.is_number() ? "" : wrong;
  if (type == "null") return value.is_null() ? "" : wrong;
  if (auto texts = contract.at("enums").find(wanted); texts != contract.at("enums").end()) {
    if (!value.is_string()) return wrong;
    for (const JsonValue& text : *texts) {
      if (text == value) return "";
    }
    return wrong;
  }
  auto fields = contract.at("records").find(wanted);
  if (fields == contract.at("records").end()) return at + ": no type " + wanted;
  if (!value.is_object()) return wrong;
  for (const JsonValue& field : *fields) {
    const std::string name = field.at("name").get<std::string>();
    const std::string path = at + "." + name;
    if (!value.contains(name)) {
      if (field.value("optional", false)) continue;
      return path + ": missing from " + wanted;
    }
    std::string found =
        type_mismatch(contract, field.at("type").get<std::string>(), value.at(name), path);
    if (!found.empty()) return found;
  }
  for (const auto& [key, unused] : value.items()) {
    bool listed = false;
    for (const JsonValue& field : *fields) listed = listed || field.at("name") == key;
    if (!listed) return at + "." + key + ": not a field of " + wanted;
  }
  return "";
}

}  // namespace wiki::testing
