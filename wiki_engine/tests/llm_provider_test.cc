/*
 * Takes the provider slot through its states in a fixed order: a call while it is empty, the first
 * fill, a refused second fill, then calls that reach the kept provider. The echoing provider joins
 * the request's fields into its content, so one comparison shows that all of them arrived.
 */
#include "wiki_engine/llm/provider.h"

#include <gtest/gtest.h>

namespace wiki {
namespace {

class EchoProvider : public LlmProvider {
 public:
  explicit EchoProvider(std::string model) : model_(std::move(model)) {}
  Result<LlmCompletion, std::string> complete(LlmRequest request) const override {
    if (request.user_prompt == "fail") return failure(std::string("LLM request failed: boom"));
    return LlmCompletion{request.system_prompt + "|" + request.user_prompt + "|" +
                             std::to_string(static_cast<int>(request.kind)),
                         "c-1", model_};
  }

 private:
  std::string model_;
};

// The slot is process-wide, so its whole life is one test.
TEST(LlmProviderSlot, EmptyThenFilledOnceThenKept) {
  auto empty = call_llm_provider({"s", "u", LlmTaskKind::Ask});
  ASSERT_FALSE(empty.ok());
  EXPECT_EQ(empty.error(), "Wiki LLM provider not initialized");

  ASSERT_TRUE(set_llm_provider(std::make_shared<EchoProvider>("first")).ok());

  auto second = std::make_shared<EchoProvider>("second");
  // A weak pointer does not keep the provider alive, so its expiry after the refusal shows that
  // the slot released the rejected one.
  std::weak_ptr<EchoProvider> second_alive = second;
  auto refused = set_llm_provider(std::move(second));
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(), "wiki LLM provider already initialized");
  EXPECT_TRUE(second_alive.expired());

  auto done = call_llm_provider({"sys", "user", LlmTaskKind::Maintenance});
  ASSERT_TRUE(done.ok());
  // The last part is the Maintenance kind cast to int.
  EXPECT_EQ(done->content, "sys|user|1");
  EXPECT_EQ(done->id, "c-1");
  EXPECT_EQ(done->model, "first");

  // The provider's error text passes through unchanged.
  auto failed = call_llm_provider({"sys", "fail", LlmTaskKind::Ingest});
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error(), "LLM request failed: boom");
}

}  // namespace
}  // namespace wiki
