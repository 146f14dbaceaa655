// The engine's one interface to a language model. The engine never talks to
// a model service itself: an outer layer implements LlmProvider and
// registers one shared instance, once, in the process-wide provider slot.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "wiki_engine/util/result.h"

namespace wiki {

// Which flow a request serves; the prompts are complete without it.
enum class LlmTaskKind : uint8_t { Ingest = 0, Maintenance = 1, Ask = 2 };

struct LlmRequest {
  std::string system_prompt;
  std::string user_prompt;
  LlmTaskKind kind = LlmTaskKind::Ingest;
};

struct LlmCompletion {
  std::string content;  // expected to hold one JSON object
  std::optional<std::string> id;
  std::optional<std::string> model;
};

// Implementations must allow several calls at once from different threads.
// complete() may block its caller for the whole exchange with the model.
class LlmProvider {
 public:
  virtual ~LlmProvider() = default;
  virtual Result<LlmCompletion, std::string> complete(LlmRequest request) const = 0;
};

// Fills the empty slot; when it is already filled the given provider is
// dropped and the result is "wiki LLM provider already initialized".
Result<void, std::string> set_llm_provider(std::shared_ptr<const LlmProvider> provider);

// Passes the request to the registered provider and its result on
// unchanged; "Wiki LLM provider not initialized" while the slot is empty.
Result<LlmCompletion, std::string> call_llm_provider(LlmRequest request);

}  // namespace wiki
