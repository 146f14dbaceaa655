// wiki_maintenance_start driven through `diduraziv call`: the argument
// errors, and the task a healthy wiki gets.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/call_wiki.h"
#include "wiki_engine/json/value.h"

namespace wiki {
namespace {

class MaintenanceCall : public testing::CallWiki {
 protected:
  // The task a run answers; what it logs goes to standard error.
  JsonValue start(const std::string& arguments) const {
    testing::Finished r = call("wiki_maintenance_start", arguments);
    EXPECT_EQ(r.exit_code, 0) << arguments << ": " << r.err;
    return JsonValue::parse(r.out);
  }
};

TEST_F(MaintenanceCall, ArgumentsOfTheWrongTypeAreRefused) {
  struct Case {
    std::string arguments;
    std::string error;
  };
  const std::vector<Case> cases = {
      {R"({"instructions":5})",
       "invalid args `instructions` for command `wiki_maintenance_start`: invalid type: integer "
       "`5`, expected a string"},
      {R"({"autoApply":"yes"})",
       "invalid args `autoApply` for command `wiki_maintenance_start`: invalid type: string "
       "\"yes\", expected a boolean"},
      {R"({"fullReindex":1})",
       "invalid args `fullReindex` for command `wiki_maintenance_start`: invalid type: integer "
       "`1`, expected a boolean"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(fails("wiki_maintenance_start", c.arguments), c.error) << c.arguments;
  }
}

TEST_F(MaintenanceCall, AHealthyWikiGetsATaskWithNothingToDo) {
  write_outside("pages/a.md", "fine ^b-aaaaaaaa\n");
  const JsonValue task = start(R"({"instructions":""})");
  EXPECT_EQ(task["kind"], "maintenance");
  EXPECT_EQ(task["status"], "awaiting_confirmation");
  EXPECT_EQ(task["title"], "Wiki maintenance");
  EXPECT_EQ(task["instructions"], "");
  EXPECT_EQ(task["auto_apply"], false);
  EXPECT_TRUE(task["source_path"].is_null());
  EXPECT_EQ(task["report"]["applied"], 0);
  EXPECT_TRUE(task["report"]["health_after"].is_null());
}

}  // namespace
}  // namespace wiki
