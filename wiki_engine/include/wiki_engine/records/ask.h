// A question's answer from the wiki: the numbered pieces of context the
// model was shown (citations) and what the model made of them. Nothing of
// either is stored; both are written once, as the reply of a question.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "wiki_engine/json/record.h"

namespace wiki {

// One block or page of context. A page citation has no block fields and no
// provenance; a block's provenance comes from its metadata row, if any.
struct AskCitation {
  std::string id;  // "c1", "c2", ... by position in the context
  std::string page_id;
  std::string page_title;
  std::optional<std::string> block_id;
  std::optional<std::string> block_kind;
  std::optional<uint32_t> src_line;
  std::string content;
  std::optional<std::string> source_doc;
  std::optional<std::string> source_locator;
  std::optional<std::string> model_id;
  std::optional<std::string> agent_session_id;
  std::optional<float> confidence;
  std::optional<std::string> verification;
};

struct AskAnswer {
  std::string question;
  std::string answer;
  std::vector<AskCitation> citations;
  std::optional<std::string> model_id;          // none when no model was asked
  std::optional<std::string> agent_session_id;  // likewise
  std::vector<std::string> warnings;
};

template <>
struct RecordTraits<AskCitation> {
  using R = AskCitation;
  static constexpr std::string_view name = "AskCitation";
  static inline const auto fields = std::make_tuple(
      field("id", &R::id), field("page_id", &R::page_id), field("page_title", &R::page_title),
      optional_field("block_id", &R::block_id), optional_field("block_kind", &R::block_kind),
      optional_field("src_line", &R::src_line), field("content", &R::content),
      optional_field("source_doc", &R::source_doc),
      optional_field("source_locator", &R::source_locator),
      optional_field("model_id", &R::model_id),
      optional_field("agent_session_id", &R::agent_session_id),
      optional_field("confidence", &R::confidence),
      optional_field("verification", &R::verification));
};

template <>
struct RecordTraits<AskAnswer> {
  using R = AskAnswer;
  static constexpr std::string_view name = "AskAnswer";
  static inline const auto fields = std::make_tuple(
      field("question", &R::question), field("answer", &R::answer),
      field("citations", &R::citations), optional_field("model_id", &R::model_id),
      optional_field("agent_session_id", &R::agent_session_id), field("warnings", &R::warnings));
};

}  // namespace wiki
