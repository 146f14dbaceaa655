#include <gtest/gtest.h>

#include "desktop/settings/credential_store.h"
#include "support/scratch_dir.h"

namespace wiki {
namespace {

using testing::ScopedEnv;

// With no Secret Service a key cannot be kept, but an empty key can always
// be saved: there is no entry to remove.
TEST(SecretServiceStore, UnreachableServiceRefusesKeysButAllowsRemoval) {
  ScopedEnv bus("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/diduraziv-test-bus");
  CredentialStore& store = system_credential_store();
  Result<std::optional<std::string>, std::string> read = store.read();
  EXPECT_FALSE(read.ok());
  Result<void, std::string> written = store.write("sk-test");
  ASSERT_FALSE(written.ok());
  EXPECT_FALSE(written.error().empty());
  EXPECT_TRUE(store.remove().ok());
}

}  // namespace
}  // namespace wiki
