// A stand-in language model for in-process tests. The provider slot is
// process-wide and filled once, so one ScriptedProvider is registered per
// test process and each test sets what it answers. Requests are kept so a
// test can read the prompt it caused.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "wiki_engine/llm/provider.h"

namespace wiki::testing {

class ScriptedProvider : public LlmProvider {
 public:
  using Script = std::function<Result<LlmCompletion, std::string>(const LlmRequest&)>;

  // The registered instance; registering it fails the test when another
  // provider already fills this process's slot.
  static ScriptedProvider& installed() {
    static std::shared_ptr<ScriptedProvider> instance = [] {
      auto made = std::make_shared<ScriptedProvider>();
      Result<void, std::string> set = set_llm_provider(made);
      EXPECT_TRUE(set.ok()) << set.error();
      return made;
    }();
    return *instance;
  }

  // Answers every request with `content` as a completion of `model`.
  void reply(std::string content, std::string model = "stand-in-model") {
    answer([content = std::move(content), model = std::move(model)](const LlmRequest&) {
      return Result<LlmCompletion, std::string>(LlmCompletion{content, "stand-in-1", model});
    });
  }
  void fail(std::string error) {
    answer([error = std::move(error)](const LlmRequest&) {
      return Result<LlmCompletion, std::string>(failure(error));
    });
  }
  void answer(Script script) {
    std::lock_guard lock(mu_);
    script_ = std::move(script);
    requests_.clear();
  }
  std::vector<LlmRequest> requests() const {
    std::lock_guard lock(mu_);
    return requests_;
  }

  Result<LlmCompletion, std::string> complete(LlmRequest request) const override {
    Script script;
    {
      std::lock_guard lock(mu_);
      requests_.push_back(request);
      script = script_;
    }
    if (!script) return failure(std::string("stand-in provider has no script"));
    return script(request);
  }

 private:
  mutable std::mutex mu_;
  Script script_;
  mutable std::vector<LlmRequest> requests_;
};

}  // namespace wiki::testing
