#include "wiki_engine/assist/ask_answer.h"

#include <set>
#include <utility>
#include <vector>

#include "assist/ask_context.h"
#include "assist/llm_reply_parsing.h"
#include "wiki_engine/llm/provider.h"
#include "wiki_engine/records/llm_replies.h"
#include "wiki_engine/util/unicode.h"

namespace wiki {
namespace {

constexpr std::string_view kAskSystemPrompt =
    "You answer questions using only the provided Wiki citations. Return strict JSON only.";

AskAnswer no_context_answer(std::string question) {
  AskAnswer answer;
  answer.question = std::move(question);
  answer.answer = "I could not find relevant Wiki content for this question.";
  answer.warnings = {"No matching Wiki context was found."};
  return answer;
}

// The model's reply as the answer it was asked for; a reply that is not
// usable is shown as it stands, with every citation and a notice.
LlmAskAnswer read_reply(const std::string& content, const std::vector<AskCitation>& citations) {
  if (Result<LlmAskAnswer, std::string> parsed = parse_ask_answer(content); parsed.ok()) {
    return std::move(parsed).value();
  }
  LlmAskAnswer raw;
  raw.answer = std::string(trim_unicode(content));
  for (const AskCitation& citation : citations) raw.citation_ids.push_back(citation.id);
  raw.warnings = {"The LLM response was not strict JSON; showing the raw answer."};
  return raw;
}

// The context's citations named by `ids`, in context order; all of them
// when no id is given. Ids are compared exactly after trimming.
std::vector<AskCitation> chosen_citations(std::vector<AskCitation> citations,
                                          const std::vector<std::string>& ids) {
  std::set<std::string, std::less<>> named;
  for (const std::string& id : ids) {
    std::string_view trimmed = trim_unicode(id);
    if (!trimmed.empty()) named.emplace(trimmed);
  }
  if (named.empty()) return citations;
  std::vector<AskCitation> chosen;
  for (AskCitation& citation : citations) {
    if (named.contains(citation.id)) chosen.push_back(std::move(citation));
  }
  return chosen;
}

}  // namespace

WikiResult<AskAnswer> answer_question(const WikiIndex& index, std::string_view question,
                                      std::optional<uint32_t> limit) {
  WIKI_ASSIGN_OR_RETURN(AskContext context, gather_ask_context(index, question, limit));
  // After the search, so that a failing index is reported first.
  if (context.question.empty()) return failure(WikiError::model("question is empty"));
  if (context.citations.empty()) return no_context_answer(std::move(context.question));

  LlmRequest request{std::string(kAskSystemPrompt), build_ask_prompt(context), LlmTaskKind::Ask};
  WIKI_ASSIGN_OR_RETURN(LlmCompletion completion,
                        as_wiki_error(call_llm_provider(std::move(request)), WikiError::model));
  LlmAskAnswer reply = read_reply(completion.content, context.citations);

  AskAnswer answer;
  answer.question = std::move(context.question);
  answer.answer = std::string(trim_unicode(reply.answer));
  answer.citations = chosen_citations(std::move(context.citations), reply.citation_ids);
  answer.model_id = std::move(completion.model);
  answer.agent_session_id = std::move(completion.id);
  answer.warnings = std::move(reply.warnings);
  return answer;
}

}  // namespace wiki
