#include <mutex>

#include "wiki_engine/llm/provider.h"

namespace wiki {
namespace {

struct ProviderSlot {
  std::mutex mu;
  std::shared_ptr<const LlmProvider> provider;
};

// Never destroyed: the provider stays alive until the process ends, also
// for calls still running while static objects are torn down.
ProviderSlot& slot() {
  static ProviderSlot* instance = new ProviderSlot();
  return *instance;
}

}  // namespace

Result<void, std::string> set_llm_provider(std::shared_ptr<const LlmProvider> provider) {
  ProviderSlot& s = slot();
  std::lock_guard lock(s.mu);
  if (s.provider) return failure(std::string("wiki LLM provider already initialized"));
  s.provider = std::move(provider);
  return {};
}

Result<LlmCompletion, std::string> call_llm_provider(LlmRequest request) {
  std::shared_ptr<const LlmProvider> provider;
  {
    ProviderSlot& s = slot();
    std::lock_guard lock(s.mu);
    provider = s.provider;
  }
  if (!provider) return failure(std::string("Wiki LLM provider not initialized"));
  return provider->complete(std::move(request));
}

}  // namespace wiki
