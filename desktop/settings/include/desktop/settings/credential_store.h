// The per-user credential store that keeps the API key of the settings, one
// entry for the application. The product uses the Secret Service; tests use
// the in-memory store.
#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "wiki_engine/util/result.h"

namespace wiki {

class CredentialStore {
 public:
  virtual ~CredentialStore() = default;

  // The stored key; none when there is no entry.
  virtual Result<std::optional<std::string>, std::string> read() = 0;
  // Creates or replaces the entry.
  virtual Result<void, std::string> write(std::string_view secret) = 0;
  // Removes the entry; no entry is fine.
  virtual Result<void, std::string> remove() = 0;
};

class MemoryCredentialStore : public CredentialStore {
 public:
  Result<std::optional<std::string>, std::string> read() override;
  Result<void, std::string> write(std::string_view secret) override;
  Result<void, std::string> remove() override;

  // Makes every following call fail with `message` (none: succeed again).
  void fail_with(std::optional<std::string> message);

 private:
  std::mutex mu_;
  std::optional<std::string> secret_;
  std::optional<std::string> failure_;
};

// The Secret Service entry of the application, through libsecret. Removing
// the entry while no Secret Service can be reached succeeds: there is no
// entry anyone could read.
CredentialStore& system_credential_store();

}  // namespace wiki
