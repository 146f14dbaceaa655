// ScriptedLlm: a stand-in language model for the flows' tests. It keeps
// every request it is sent and answers each with the next scripted reply
// (a completion or an error text). The provider slot is filled once per
// process, so every test that asks for it shares the one instance; each
// test runs in a process of its own under ctest.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "wiki_engine/llm/provider.h"

namespace wiki::testing {

class ScriptedLlm : public LlmProvider {
 public:
  // The process's scripted provider, registered in the slot on first use;
  // its script and requests are cleared on each call.
  static ScriptedLlm& installed() {
    static const std::shared_ptr<ScriptedLlm> instance = [] {
      auto made = std::make_shared<ScriptedLlm>();
      Result<void, std::string> registered = set_llm_provider(made);
      if (!registered.ok()) ADD_FAILURE() << registered.error();
      return made;
    }();
    instance->reset();
    return *instance;
  }

  void reply(std::string content, std::string id = "cmpl-1", std::string model = "scripted") {
    std::lock_guard lock(mu_);
    script_.push_back(LlmCompletion{std::move(content), std::move(id), std::move(model)});
  }
  void fail(std::string text) {
    std::lock_guard lock(mu_);
    script_.push_back(failure(std::move(text)));
  }

  std::vector<LlmRequest> requests() const {
    std::lock_guard lock(mu_);
    return requests_;
  }

  Result<LlmCompletion, std::string> complete(LlmRequest request) const override {
    std::lock_guard lock(mu_);
    requests_.push_back(std::move(request));
    if (script_.empty()) return failure(std::string("no scripted reply left"));
    Result<LlmCompletion, std::string> next = std::move(script_.front());
    script_.pop_front();
    return next;
  }

 private:
  void reset() {
    std::lock_guard lock(mu_);
    script_.clear();
    requests_.clear();
  }

  mutable std::mutex mu_;
  mutable std::deque<Result<LlmCompletion, std::string>> script_;
  mutable std::vector<LlmRequest> requests_;
};

}  // namespace wiki::testing
