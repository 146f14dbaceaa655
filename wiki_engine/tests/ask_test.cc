// Answering a question from the wiki: which blocks and pages become the
// numbered context, how it is shown to the model, and what the answer keeps
// of the model's reply. The model is a scripted stand-in.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "assist/ask_context.h"
#include "support/block_fixture.h"
#include "support/scripted_llm.h"
#include "wiki_engine/assist/ask_answer.h"
#include "wiki_engine/assist/text_helpers.h"
#include "wiki_engine/edit/block_meta.h"
#include "wiki_engine/json/codec.h"

namespace wiki {
namespace {

using testing::ScriptedLlm;

// Gives "c1=" and then the block id, or the page id when the citation stands for a whole page. One
// list of strings thus checks the numbering, the order and the kind of citation.
std::vector<std::string> ids_of(const std::vector<AskCitation>& citations) {
  std::vector<std::string> ids;
  for (const AskCitation& c : citations) ids.push_back(c.id + "=" + c.block_id.value_or(c.page_id));
  return ids;
}

class AskContextTest : public testing::BlockFixture {
 protected:
  // A failed search is reported as a test failure, and an empty context is returned so the caller
  // can go on.
  AskContext gather(const std::string& question, std::optional<uint32_t> limit = std::nullopt) {
    auto gathered = gather_ask_context(index(), question, limit);
    EXPECT_TRUE(gathered.ok()) << gathered.error().display();
    return gathered.ok() ? std::move(gathered).value() : AskContext{};
  }

  // `n` pages, each with one block mentioning "comet".
  void comet_pages(int n) {
    for (int i = 0; i < n; ++i) {
      // `comet` and three digits fill the eight characters an anchor needs, as in `b-comet007`.
      // The zero padding keeps the ids and page names in numeric order.
      const std::string id = fmt::format("b-comet{:03d}", i);
      page(fmt::format("pages/p{:02d}.md", i), fmt::format("comet number {} ^{}\n", i, id));
    }
  }
};

// There are 25 matching pages, more than the largest limit, so the number of citations is set by
// the limit and not by a lack of hits.
TEST_F(AskContextTest, TheLimitDefaultsToEightAndStaysWithinOneToTwenty) {
  comet_pages(25);
  struct Case {
    std::optional<uint32_t> limit;
    size_t citations;
  };
  // Values out of range are pulled to the nearest bound instead of failing: 0 becomes 1 and 50
  // becomes 20.
  for (const Case& c : std::vector<Case>{{std::nullopt, 8}, {0, 1}, {1, 1}, {20, 20}, {50, 20}}) {
    EXPECT_EQ(gather("comet", c.limit).citations.size(), c.citations)
        << (c.limit ? std::to_string(*c.limit) : "none");
  }
}

TEST_F(AskContextTest, BlocksComeFirstThenWordSearchesThenPagesEachOnceNumberedInOrder) {
  page("pages/orbit.md", "# Orbit ^b-aaaaaaaa\n\nkepler orbit law ^b-bbbbbbbb\n");
  page("pages/kepler.md", "kepler alone ^b-cccccccc\n");
  // The whole text is found in one block; each long word then adds its own
  // hits, and the pages whose title or id hold the text come last.
  AskContext context = gather("  kepler orbit? ");
  // The question is trimmed but keeps its punctuation.
  EXPECT_EQ(context.question, "kepler orbit?");
  // The first block holds both words. Searching for "kepler" then adds the block from `kepler.md`,
  // and "orbit" adds the heading. The first block matches each word again but is listed once. No
  // page is cited, because no title or id holds the whole text.
  EXPECT_EQ(ids_of(context.citations),
            (std::vector<std::string>{"c1=b-bbbbbbbb", "c2=b-cccccccc", "c3=b-aaaaaaaa"}));

  // A page is cited beside its block when the page itself matches.
  context = gather("orbit");
  EXPECT_EQ(ids_of(context.citations),
            (std::vector<std::string>{"c1=b-aaaaaaaa", "c2=b-bbbbbbbb", "c3=pages/orbit.md"}));
  EXPECT_EQ(context.citations[2].page_title, "Orbit");
  // The outline's root stands for the page and carries its title.
  EXPECT_EQ(context.citations[2].content, "Orbit / Orbit / kepler orbit law");
  // A missing block kind marks a citation that stands for a page.
  EXPECT_EQ(context.citations[2].block_kind, std::nullopt);
}

// The three comet pages match one word of the question, but the block with both words already
// fills the limit of 1.
TEST_F(AskContextTest, WhenTheFirstSearchFillsTheListNothingElseIsAdded) {
  comet_pages(3);
  page("pages/comet.md", "tail of a comet ^b-tttttttt\n");
  AskContext context = gather("comet tail", 1);
  ASSERT_EQ(context.citations.size(), 1u);
  EXPECT_EQ(context.citations[0].block_id, "b-tttttttt");
}

// If the seventeenth word were searched, the citation would be the block `b-llllllll`; getting the
// page instead shows that the word was dropped.
TEST_F(AskContextTest, OnlyTheFirstSixteenWordsAreSearched) {
  page("pages/late.md", "seventeenth ^b-llllllll\n");
  std::string question;
  for (int i = 0; i < 16; ++i) question += fmt::format("w{}x ", i);
  question += "seventeenth";
  // Nothing matches the first sixteen words, so the wiki's pages stand in.
  EXPECT_EQ(ids_of(gather(question).citations), std::vector<std::string>{"c1=pages/late.md"});
}

TEST_F(AskContextTest, AQuestionMatchingNothingGetsTheFirstPagesByIdWithShortExcerpts) {
  // The pages are created out of order, so the expected list shows sorting by id. This one is
  // longer than an excerpt may be.
  page("pages/b.md", std::string(800, 'y') + " ^b-bbbbbbbb\n");
  page("pages/a.md", "alpha ^b-aaaaaaaa\n");
  page("pages/c.md", "gamma ^b-cccccccc\n");
  AskContext context = gather("nothing like this", 2);
  EXPECT_EQ(ids_of(context.citations),
            (std::vector<std::string>{"c1=pages/a.md", "c2=pages/b.md"}));
  // The page has no heading, so its title is the file name's stem. "b / " and 800 letters make 804
  // characters, which are cut to 700.
  EXPECT_EQ(context.citations[1].content, truncate_chars("b / " + std::string(800, 'y'), 700));
}

TEST_F(AskContextTest, SearchOperatorsAndQuotesInAQuestionAreOnlyWords) {
  page("pages/ops.md", "rust NOT near ^b-aaaaaaaa\n");
  // An unclosed quote or a bare `NEAR(` would be a syntax error if it reached a full-text query as
  // it stands, and "!!!" holds no word at all. None of them may turn into a failed search.
  for (const char* question : {"rust AND OR NOT", "\"rust", "rust* NEAR(", "(\"", "!!!", "^b-x:"}) {
    auto gathered = gather_ask_context(index(), question, std::nullopt);
    EXPECT_TRUE(gathered.ok()) << question << ": " << gathered.error().display();
  }
  EXPECT_EQ(ids_of(gather("rust AND OR NOT").citations), std::vector<std::string>{"c1=b-aaaaaaaa"});
}

TEST_F(AskContextTest, ABlockCitationCarriesItsProvenance) {
  page("sources/s.md", "measured value\nsecond line ^b-aaaaaaaa\n");
  BlockMetaUpdate update;
  update.source = Provenance::LlmGenerated;
  update.source_doc = "raw/report.pdf";
  update.source_locator = "page 3";
  update.model_id = "m-1";
  update.agent_session_id = "s-1";
  // Widened to a double, this float would print as 0.8999999761581421; the JSON below must show
  // 0.9.
  update.confidence = 0.9f;
  update.verification = VerificationStatus::Flagged;
  ASSERT_TRUE(set_block_meta(index(), "b-aaaaaaaa", update).ok());

  AskContext context = gather("measured");
  ASSERT_EQ(context.citations.size(), 1u);
  std::string json;
  write_json_text(context.citations[0], json);
  // The block's two lines are joined by a space in the content. `src_line` is the line where the
  // block starts, not the second line, which carries the anchor.
  EXPECT_EQ(json, R"({"id":"c1","page_id":"sources/s.md","page_title":"s","block_id":"b-aaaaaaaa",)"
                  R"("block_kind":"paragraph","src_line":1,"content":"measured value second line",)"
                  R"("source_doc":"raw/report.pdf","source_locator":"page 3","model_id":"m-1",)"
                  R"("agent_session_id":"s-1","confidence":0.9,"verification":"flagged"})");
  // The line for the model leaves out the confidence, the model id and the session id, although
  // the JSON form has them.
  EXPECT_EQ(render_context_block(context.citations[0]),
            "[c1] page=sources/s.md title=s block=b-aaaaaaaa line=1 verification=flagged "
            "source_doc=raw/report.pdf source_locator=page 3 content=measured value second line ");
}

// Labels stay in place when their values are missing, so page and block citations have the same
// layout in the prompt. The newline in the content becomes a space while the carriage return is
// kept.
TEST_F(AskContextTest, APageCitationRendersEmptyBlockFields) {
  AskCitation page_citation;
  page_citation.id = "c2";
  page_citation.page_id = "pages/a.md";
  page_citation.page_title = "A";
  page_citation.content = "one\r\ntwo";
  EXPECT_EQ(render_context_block(page_citation),
            "[c2] page=pages/a.md title=A block= line= verification= source_doc= "
            "source_locator= content=one\r two ");
}

TEST(AskPrompt, IsTheRulesTheShapeTheQuestionAndTheContextCutTo32000) {
  AskContext context;
  context.question = "why?";
  AskCitation c;
  c.id = "c1";
  c.page_id = "p.md";
  c.page_title = "P";
  c.content = "x";
  context.citations = {c};
  // The whole prompt is compared, because its wording and the JSON shape it asks for are what the
  // reply is later read against.
  EXPECT_EQ(build_ask_prompt(context),
            "Answer the question using only the Wiki citations below.\n\nRules:\n"
            "- If the citations do not contain enough evidence, say so clearly.\n"
            "- Do not invent facts outside the citations.\n- Use concise language.\n"
            "- Return JSON only. Do not wrap it in a code fence.\n\nJSON schema:\n{\n"
            "  \"answer\": \"answer grounded in the citations\",\n"
            "  \"citation_ids\": [\"c1\"],\n  \"warnings\": [\"optional limitation\"]\n}\n\n"
            "Question:\nwhy?\n\nWiki citations:\n"
            "[c1] page=p.md title=P block= line= verification= source_doc= source_locator= "
            "content=x ");

  // One citation of 40000 characters exceeds the limit by itself. The context stands last in the
  // prompt, so the cut falls there and the rules and the question survive.
  c.content = std::string(40000, 'z');
  context.citations = {c};
  const std::string long_prompt = build_ask_prompt(context);
  EXPECT_TRUE(long_prompt.ends_with(std::string(100, 'z') + "\n\n[truncated]"));
}

class AskAnswerTest : public testing::BlockFixture {
 protected:
  // Both blocks contain "steeps", so that question yields two citations, c1 for green tea and c2
  // for black tea. The tests below rely on this.
  void SetUp() override {
    BlockFixture::SetUp();
    page("pages/tea.md", "green tea steeps at 80 degrees ^b-aaaaaaaa\n");
    page("pages/tea-black.md", "black tea steeps at 95 degrees ^b-bbbbbbbb\n");
  }

  AskAnswer ask(const std::string& question) {
    auto answered = answer_question(index(), question, std::nullopt);
    EXPECT_TRUE(answered.ok()) << answered.error().display();
    return answered.ok() ? std::move(answered).value() : AskAnswer{};
  }
};

TEST_F(AskAnswerTest, TheRequestCarriesTheSystemPromptTheContextAndTheAskKind) {
  ScriptedLlm& llm = ScriptedLlm::installed();
  // The reply has spaces around its answer and cites one of the two citations, so trimming and
  // choosing both show in the result. The last two arguments are the reply's id and model.
  llm.reply(R"({"answer":" At 80 degrees. ","citation_ids":["c1"],"warnings":[]})", "cmpl-7",
            "model-x");
  AskAnswer answer = ask(" steeps ");
  const std::vector<LlmRequest> requests = llm.requests();
  ASSERT_EQ(requests.size(), 1u);
  const LlmRequest& request = requests[0];
  EXPECT_EQ(request.system_prompt,
            "You answer questions using only the provided Wiki citations. Return strict JSON "
            "only.");
  EXPECT_EQ(request.kind, LlmTaskKind::Ask);
  // The context is gathered again with the trimmed question, so equal prompts show that the answer
  // path trims and searches in the same way.
  auto context = gather_ask_context(index(), "steeps", std::nullopt);
  ASSERT_TRUE(context.ok());
  EXPECT_EQ(request.user_prompt, build_ask_prompt(*context));

  std::string json;
  write_json_text(answer, json);
  // Only c1 remains of the two citations. The reply's id becomes the agent session id, and
  // provenance the block lacks is written as null instead of being left out.
  EXPECT_EQ(json,
            R"({"question":"steeps","answer":"At 80 degrees.","citations":[{"id":"c1",)"
            R"("page_id":"pages/tea.md","page_title":"tea","block_id":"b-aaaaaaaa",)"
            R"("block_kind":"paragraph","src_line":1,"content":"green tea steeps at 80 degrees",)"
            R"("source_doc":null,"source_locator":null,"model_id":null,"agent_session_id":null,)"
            R"("confidence":null,"verification":null}],"model_id":"model-x",)"
            R"("agent_session_id":"cmpl-7","warnings":[]})");
}

TEST_F(AskAnswerTest, TheCitedIdsChooseCitationsInContextOrder) {
  struct Case {
    std::string ids;  // the reply's citation_ids
    std::vector<std::string> cited;
  };
  // The ids only filter the context's own list, so the order and repeats in the reply have no
  // effect. Ids are trimmed but compared with case. An empty list keeps every citation, whereas a
  // list of nothing but unknown ids keeps none.
  const std::vector<Case> cases = {
      {R"(["c2","c1"])", {"c1", "c2"}},
      {R"(["c1","c1"])", {"c1"}},
      {R"([" c2 ",""])", {"c2"}},
      {R"(["C1"])", {}},
      {R"(["c9"])", {}},
      {R"([])", {"c1", "c2"}},
  };
  ScriptedLlm& llm = ScriptedLlm::installed();
  for (const Case& c : cases) {
    // The reply has no `warnings` member, and it is still accepted.
    llm.reply(R"({"answer":"a","citation_ids":)" + c.ids + "}");
    std::vector<std::string> cited;
    for (const AskCitation& citation : ask("steeps").citations) cited.push_back(citation.id);
    EXPECT_EQ(cited, c.cited) << c.ids;
  }
}

TEST_F(AskAnswerTest, AReplyThatIsNotTheJsonAskedForIsShownAsItStands) {
  const std::string notice = "The LLM response was not strict JSON; showing the raw answer.";
  struct Case {
    std::string reply;
    std::string answer;
  };
  // Valid JSON is not enough: a blank, absent or non-text `answer` also makes the reply count as
  // raw text. It is shown trimmed, with a notice and both citations, since no choice of ids can be
  // relied on.
  const std::vector<Case> cases = {
      {"  Plain prose, no braces.\n", "Plain prose, no braces."},
      {R"({"answer":"   ","citation_ids":["c1"]})", R"({"answer":"   ","citation_ids":["c1"]})"},
      {R"({"citation_ids":["c1"]})", R"({"citation_ids":["c1"]})"},
      {R"({"answer":7})", R"({"answer":7})"},
      {"", ""},
  };
  ScriptedLlm& llm = ScriptedLlm::installed();
  for (const Case& c : cases) {
    llm.reply(c.reply);
    AskAnswer answer = ask("steeps");
    EXPECT_EQ(answer.answer, c.answer) << c.reply;
    EXPECT_EQ(answer.citations.size(), 2u) << c.reply;
    EXPECT_EQ(answer.warnings, std::vector<std::string>{notice}) << c.reply;
    // The scripted model reports this name when a reply is given without one.
    EXPECT_EQ(answer.model_id, "scripted");
  }
}

TEST_F(AskAnswerTest, TheProvidersErrorTextIsTheFailureUnchanged) {
  ScriptedLlm::installed().fail("LLM request returned 503 Service Unavailable: busy");
  auto answered = answer_question(index(), "steeps", std::nullopt);
  ASSERT_FALSE(answered.ok());
  // The text gets no prefix such as "other:", so a caller can show the provider's message
  // directly.
  EXPECT_EQ(answered.error().display(), "LLM request returned 503 Service Unavailable: busy");
}

TEST_F(AskAnswerTest, ABlankQuestionFailsAfterTheSearch) {
  ScriptedLlm& llm = ScriptedLlm::installed();
  auto answered = answer_question(index(), " \t\n", std::nullopt);
  ASSERT_FALSE(answered.ok());
  EXPECT_EQ(answered.error().display(), "question is empty");
  // The blank question is refused before any request goes to the model.
  EXPECT_TRUE(llm.requests().empty());
}

// No test before this one in the process installed a provider.
TEST_F(AskAnswerTest, WithoutAProviderTheAskFails) {
  auto answered = answer_question(index(), "steeps", std::nullopt);
  ASSERT_FALSE(answered.ok());
  EXPECT_EQ(answered.error().display(), "Wiki LLM provider not initialized");
}

TEST(AskAnswerEmptyWiki, IsAnsweredWithoutAskingAModel) {
  // A bare wiki is used here because the fixture above adds its tea pages to every test. With no
  // page to fall back on, the context stays empty.
  testing::TestWiki wiki;
  ScriptedLlm& llm = ScriptedLlm::installed();
  auto answered = answer_question(wiki.index(), "anything at all?", 3);
  ASSERT_TRUE(answered.ok()) << answered.error().display();
  std::string json;
  write_json_text(*answered, json);
  // The fixed answer and warning come without a model, so the model and session ids are null.
  EXPECT_EQ(json,
            R"({"question":"anything at all?","answer":"I could not find relevant Wiki content )"
            R"(for this question.","citations":[],"model_id":null,"agent_session_id":null,)"
            R"("warnings":["No matching Wiki context was found."]})");
  EXPECT_TRUE(llm.requests().empty());
}

}  // namespace
}  // namespace wiki
