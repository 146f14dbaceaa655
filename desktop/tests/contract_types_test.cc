// The check the reply contract test relies on: where a JSON value leaves a
// type of the contract, so that a reply missing a field, carrying one the
// contract does not list or holding a value of another type is caught.
#include "support/contract_types.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

namespace wiki {
namespace {

const JsonValue kContract = JsonValue::parse(R"({
  "enums": {"Kind": ["one", "two"]},
  "records": {
    "Inner": [{"name": "n", "type": "integer"}],
    "Outer": [
      {"name": "kind", "type": "Kind"},
      {"name": "inner", "type": "Inner | null"},
      {"name": "pairs", "type": "[string, string][]"},
      {"name": "free", "type": "json"},
      {"name": "note", "type": "string", "optional": true}
    ]
  }
})");

struct Case {
  std::string type;
  std::string value;
  std::string mismatch;  // "" when the value is of the type
};

TEST(ContractTypes, FindsWhereAValueLeavesItsType) {
  const std::vector<Case> cases = {
      {"Outer", R"({"kind":"one","inner":{"n":1},"pairs":[["a","b"]],"free":[1]})", ""},
      {"Outer", R"({"kind":"two","inner":null,"pairs":[],"free":null,"note":"x"})", ""},
      {"Outer", R"({"kind":"one","pairs":[],"free":1})", "reply.inner: missing from Outer"},
      {"Outer", R"({"kind":"one","inner":null,"pairs":[],"free":1,"more":2})",
       "reply.more: not a field of Outer"},
      {"Outer", R"({"kind":"three","inner":null,"pairs":[],"free":1})",
       "reply.kind: \"three\" is not Kind"},
      {"Outer", R"({"kind":"one","inner":{"n":1.5},"pairs":[],"free":1})",
       "reply.inner.n: 1.5 is not integer"},
      {"Outer", R"({"kind":"one","inner":null,"pairs":[["a"]],"free":1})",
       "reply.pairs[0]: [\"a\"] is not [string, string]"},
      {"Outer", R"({"kind":"one","inner":null,"pairs":[["a",2]],"free":1})",
       "reply.pairs[0][1]: 2 is not string"},
      {"Outer", R"({"kind":"one","inner":null,"pairs":[],"free":1,"note":null})",
       "reply.note: null is not string"},
      {"Outer", "[]", "reply: [] is not Outer"},
      {"Inner[]", R"([{"n":1},{"n":"2"}])", "reply[1].n: \"2\" is not integer"},
      {"number", "2", ""},
      {"string", "null", "reply: null is not string"},
      {"null", "null", ""},
      {"Missing", "{}", "reply: no type Missing"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type + " " + c.value);
    EXPECT_EQ(testing::type_mismatch(kContract, c.type, JsonValue::parse(c.value)), c.mismatch);
  }
}

// Every type text of the contract names only its own records and
// enumerations, so no reply check can pass over an undefined name.
TEST(ContractTypes, TheContractDefinesEveryNameItUses) {
  const JsonValue contract = testing::read_contract_file();
  std::vector<std::string> types;
  for (const JsonValue& command : contract.at("commands")) {
    types.push_back(command.at("reply").get<std::string>());
  }
  for (const auto& [name, fields] : contract.at("records").items()) {
    for (const JsonValue& field : fields) types.push_back(field.at("type").get<std::string>());
  }
  for (const std::string& type : types) {
    std::string name;
    for (char c : type + " ") {
      if (std::isalnum(static_cast<unsigned char>(c))) {
        name += c;
        continue;
      }
      if (name.empty()) continue;
      const bool scalar = name == "string" || name == "boolean" || name == "integer" ||
                          name == "number" || name == "null" || name == "json";
      EXPECT_TRUE(scalar || contract.at("records").contains(name) ||
                  contract.at("enums").contains(name))
          << name << " in " << type;
      name.clear();
    }
  }
}

}  // namespace
}  // namespace wiki
