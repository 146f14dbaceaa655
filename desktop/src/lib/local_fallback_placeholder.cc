/*
 * Answers with the same empty JSON object whatever the task or text.
 */
#include "desktop/local_fallback.h"

namespace wiki {

LlmCompletion local_fallback_completion(LlmTaskKind, std::string_view) {
  return LlmCompletion{"{}", "standalone-local-fallback", "local-fallback"};
}

}  // namespace wiki
