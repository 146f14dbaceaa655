/*
 * Keeps one secret in memory under a mutex. While a failure message is set through fail_with,
 * read, write and remove return that message and leave the held secret as it was.
 */
#include "desktop/settings/credential_store.h"

namespace wiki {

Result<std::optional<std::string>, std::string> MemoryCredentialStore::read() {
  std::lock_guard lock(mu_);
  if (failure_) return failure(*failure_);
  return secret_;
}

Result<void, std::string> MemoryCredentialStore::write(std::string_view secret) {
  std::lock_guard lock(mu_);
  if (failure_) return failure(*failure_);
  secret_ = std::string(secret);
  return {};
}

Result<void, std::string> MemoryCredentialStore::remove() {
  std::lock_guard lock(mu_);
  if (failure_) return failure(*failure_);
  secret_.reset();
  return {};
}

void MemoryCredentialStore::fail_with(std::optional<std::string> message) {
  std::lock_guard lock(mu_);
  failure_ = std::move(message);
}

}  // namespace wiki
