// wiki_ask driven through `diduraziv call`: the argument errors, the answer
// of a wiki without matching context, and the answer the binary's own
// provider gives.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/call_wiki.h"
#include "wiki_engine/json/value.h"

namespace wiki {
namespace {

class AskCall : public testing::CallWiki {};

TEST_F(AskCall, ArgumentsOfTheWrongTypeAreRefusedBeforeAnyWork) {
  struct Case {
    std::string arguments;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"{}",
       "invalid args `question` for command `wiki_ask`: command wiki_ask missing required key "
       "question"},
      {R"({"question":7})",
       "invalid args `question` for command `wiki_ask`: invalid type: integer `7`, expected a "
       "string"},
      {R"({"question":"q","limit":"8"})",
       "invalid args `limit` for command `wiki_ask`: invalid type: string \"8\", expected u32"},
      {R"({"question":"q","limit":-1})",
       "invalid args `limit` for command `wiki_ask`: invalid value: integer `-1`, expected u32"},
  };
  for (const Case& c : cases) EXPECT_EQ(fails("wiki_ask", c.arguments), c.error) << c.arguments;
}

TEST_F(AskCall, ABlankQuestionFailsAndAnEmptyWikiHasNoContext) {
  EXPECT_EQ(fails("wiki_ask", R"({"question":"   "})"), "question is empty");
  EXPECT_EQ(ok("wiki_ask", R"({"question":" tea? ","limit":null})"),
            R"({"question":"tea?","answer":"I could not find relevant Wiki content for this )"
            R"(question.","citations":[],"model_id":null,"agent_session_id":null,)"
            R"("warnings":["No matching Wiki context was found."]})");
}

}  // namespace
}  // namespace wiki
