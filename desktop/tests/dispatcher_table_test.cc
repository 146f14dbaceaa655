// A command table with a bad entry is refused where the dispatcher is made,
// in every build, with a line that names the entry.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "desktop/channel/dispatcher.h"

namespace wiki {
namespace {

TEST(DispatcherTableDeathTest, StopsOnANameOutsideTheBoundsOrListedTwice) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::string too_long(26, 'x');
  struct Case {
    std::vector<CommandEntry> table;
    std::string line;
  };
  const std::vector<Case> cases = {
      {{{"test_cmd", CommandRun::kTask, {}}, {too_long, CommandRun::kTask, {}}},
       "command table: name \"x{26}\" has 26 bytes, outside 8\\.\\.25"},
      {{{"short", CommandRun::kInline, {}}}, "command table: name \"short\" has 5 bytes"},
      {{{"", CommandRun::kTask, {}}}, "command table: name \"\" has 0 bytes"},
      {{{"test_cmd", CommandRun::kTask, {}},
        {"test_other", CommandRun::kTask, {}},
        {"test_cmd", CommandRun::kInline, {}}},
       "command table: name \"test_cmd\" is listed twice"},
  };
  for (const Case& c : cases) {
    EXPECT_DEATH(Dispatcher(c.table, process_command_context(), 1), c.line) << c.line;
  }
}

}  // namespace
}  // namespace wiki
