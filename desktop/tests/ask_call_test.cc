// wiki_ask driven through `diduraziv call`: the argument errors, the answer
// of a wiki without matching context, the local fallback's answer, and a
// stand-in service that receives the question's context in its request and
// answers with the citations it used.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/call_wiki.h"
#include "support/chat_stand_in.h"
#include "support/llm_config_dir.h"
#include "wiki_engine/json/value.h"

namespace wiki {
namespace {

class AskCall : public testing::CallWiki {
 protected:
  // Two pages, of which only the tea page matches the questions asked here. The coffee page shows
  // that unrelated text stays out of the context.
  void tea_wiki() const {
    write_outside("pages/tea.md",
                  "# Green tea ^b-teahead1\n\nGreen tea steeps at 80 degrees. ^b-teatemp1\n");
    write_outside("pages/coffee.md", "# Coffee ^b-cofhead1\n\nCoffee is roasted. ^b-cofroas1\n");
  }

  // Keeps the order and any repeats of the answer, so comparing the result checks both.
  static std::vector<std::string> cited(const JsonValue& answer) {
    std::vector<std::string> ids;
    for (const JsonValue& citation : answer["citations"]) ids.push_back(citation["id"]);
    return ids;
  }

  testing::LlmConfigDir config_;
};

// Covers a missing key, a wrong type for each argument, and a number of the right type but out of
// range: -1 is an integer, yet no u32, so its message says "invalid value" and not "invalid type".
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
  // Three spaces are not empty as sent; the error shows that the question is trimmed before it is
  // tested.
  EXPECT_EQ(fails("wiki_ask", R"({"question":"   "})"), "question is empty");
  // No pages are written here. A null limit is accepted like an absent one, the question comes
  // back trimmed, and the lack of context is a normal answer with a warning, not a failure.
  EXPECT_EQ(ok("wiki_ask", R"({"question":" tea? ","limit":null})"),
            R"({"question":"tea?","answer":"I could not find relevant Wiki content for this )"
            R"(question.","citations":[],"model_id":null,"agent_session_id":null,)"
            R"("warnings":["No matching Wiki context was found."]})");
}

TEST_F(AskCall, TheContextGoesOutInTheRequestAndTheCitedIdsComeBackAsSources) {
  testing::ChatStandIn service;
  config_.serve_from(service.base_url(), "sk-ask-key-0001");
  // The model's answer is itself JSON carried inside a string, hence the dump() that quotes it.
  // Its ids are out of order, one is padded with spaces, c1 comes twice and c9 does not exist, so
  // one reply tests all the clean-up of citations.
  service.answer(testing::ChatStandIn::content(
      JsonValue(R"({"answer":" At 80 degrees. ","citation_ids":["c2"," c1 ","c1","c9"],)"
                R"("warnings":["only one page"]})")
          .dump()));
  tea_wiki();
  const JsonValue answer = JsonValue::parse(ok("wiki_ask", R"({"question":" green tea? "})"));

  const std::vector<testing::ChatStandIn::Seen> seen = service.requests();
  // Stops the test here if the count is wrong, since the lines below index the first request.
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].headers.find("Authorization")->second, "Bearer sk-ask-key-0001");
  EXPECT_EQ(seen[0].body,
            R"({"messages":[{"content":"You answer questions using only the provided Wiki )"
            R"(citations. Return strict JSON only.","role":"system"},{"content":"Answer the )"
            R"(question using only the Wiki citations below.\n\nRules:\n- If the citations )"
            R"(do not contain enough evidence, say so clearly.\n- Do not invent facts outside )"
            R"(the citations.\n- Use concise language.\n- Return JSON only. Do not wrap it in a )"
            R"(code fence.\n\nJSON schema:\n{\n  \"answer\": \"answer grounded in the )"
            R"(citations\",\n  \"citation_ids\": [\"c1\"],\n  \"warnings\": )"
            R"([\"optional limitation\"]\n}\n\nQuestion:\ngreen tea?\n\nWiki )"
            R"(citations:\n)"
            R"([c1] page=pages/tea.md title=Green tea block=b-teahead1 line=1 verification= )"
            R"(source_doc= source_locator= content=Green tea \n)"
            R"([c2] page=pages/tea.md title=Green tea block=b-teatemp1 line=3 verification= )"
            R"(source_doc= source_locator= content=Green tea steeps at 80 degrees. \n)"
            R"([c3] page=pages/tea.md title=Green tea block= line= verification= source_doc= )"
            R"(source_locator= content=Green tea / Green tea / Green tea steeps at 80 degrees. )"
            R"(","role":"user"}],"model":"served-model","temperature":0.20000000298023224})");

  EXPECT_EQ(answer["question"], "green tea?");
  EXPECT_EQ(answer["answer"], "At 80 degrees.");
  // In context order, each once; an id the context does not hold is dropped.
  EXPECT_EQ(cited(answer), (std::vector<std::string>{"c1", "c2"}));
  // Index 1 is c2, which the service named first. The fields the page does not supply are null
  // here, though the prompt shows them as blanks.
  EXPECT_EQ(answer["citations"][1],
            JsonValue::parse(R"({"id":"c2","page_id":"pages/tea.md","page_title":"Green tea",)"
                             R"("block_id":"b-teatemp1","block_kind":"paragraph","src_line":3,)"
                             R"("content":"Green tea steeps at 80 degrees.","source_doc":null,)"
                             R"("source_locator":null,"model_id":null,"agent_session_id":null,)"
                             R"("confidence":null,"verification":null})"));
  EXPECT_EQ(answer["model_id"], "served-model");
  // Only the prefix of the session id is pinned.
  EXPECT_TRUE(answer["agent_session_id"].get<std::string>().starts_with("standalone-llm-"));
  EXPECT_EQ(answer["warnings"], JsonValue::parse(R"(["only one page"])"));
}

// Whatever the service or the fallback answers, the question gets an answer
// or the provider's message, never a crash.
TEST_F(AskCall, EachReplyGivesItsAnswerOrItsMessage) {
  testing::ChatStandIn service;
  tea_wiki();
  const std::string notice = "The LLM response was not strict JSON; showing the raw answer.";
  struct Case {
    std::string what;
    bool served;
    // Null for the case without a service; the loop then sets no reply.
    testing::ChatStandIn::Script reply;
    std::string answer;  // or, when the call fails, its message
    std::vector<std::string> cited;
    std::vector<std::string> warnings;
    // Defaults to false, so only the case that expects an error has to set it.
    bool fails = false;
  };
  // In the two cases with an unusable reply the raw text becomes the answer, trimmed, and all
  // three context entries are cited, since the reply gives no usable choice. JSON without an
  // "answer" field counts as unusable too. The error case checks that the key quoted by the
  // service is replaced by "[API key]" in the message.
  const std::vector<Case> cases = {
      {"no service: the local fallback",
       false,
       nullptr,
       "LLM is not configured. I found relevant Wiki context; review the cited sources below.",
       {"c1", "c2", "c3"},
       {"LLM provider is not configured; this is a local fallback answer."}},
      {"prose instead of JSON",
       true,
       testing::ChatStandIn::content(R"(" About 80 degrees, I think.\n")"),
       "About 80 degrees, I think.",
       {"c1", "c2", "c3"},
       {notice}},
      {"JSON that is not the answer's",
       true,
       testing::ChatStandIn::content(R"("{\"citation_ids\":[\"c1\"]}")"),
       R"({"citation_ids":["c1"]})",
       {"c1", "c2", "c3"},
       {notice}},
      {"a service error that quotes the key",
       true,
       testing::ChatStandIn::reply(500, "upstream broke for key sk-ask-key-0002", "text/plain"),
       "LLM request returned 500 Internal Server Error: upstream broke for key [API key]",
       {},
       {},
       true},
  };
  for (const Case& c : cases) {
    // Clears the settings of the case before, so a case without a service really runs
    // unconfigured.
    std::filesystem::remove(config_.settings_file());
    if (c.served) config_.serve_from(service.base_url(), "sk-ask-key-0002");
    if (c.reply) service.answer(c.reply);
    if (c.fails) {
      EXPECT_EQ(fails("wiki_ask", R"({"question":"green tea"})"), c.answer) << c.what;
      continue;
    }
    const JsonValue answer = JsonValue::parse(ok("wiki_ask", R"({"question":"green tea"})"));
    EXPECT_EQ(answer["answer"], c.answer) << c.what;
    EXPECT_EQ(cited(answer), c.cited) << c.what;
    EXPECT_EQ(answer["warnings"].get<std::vector<std::string>>(), c.warnings) << c.what;
    EXPECT_EQ(answer["model_id"], c.served ? "served-model" : "local-fallback") << c.what;
  }
  // One service lives through all the cases, so its requests add up: three of the four cases are
  // served. The fallback sends nothing, and the 500 reply is not retried.
  EXPECT_EQ(service.requests().size(), 3u);
}

}  // namespace
}  // namespace wiki
