/*
 * Holds the content security policy to its exact text, so a changed source or a reordered
 * directive fails here.
 */
#include "desktop/shell/security_policy.h"

#include <gtest/gtest.h>

namespace wiki::shell {
namespace {

TEST(SecurityPolicy, OneLineOfSixDirectivesInOrder) {
  // The adjacent literals join into one string without line breaks, hence the space that ends each
  // piece before the last.
  EXPECT_EQ(content_security_policy(),
            "default-src 'self' ipc: ipc://localhost; "
            "connect-src 'self' ipc: ipc://localhost ws://127.0.0.1:* http://127.0.0.1:* "
            "http://localhost:*; "
            "img-src 'self' data: blob: asset: asset://localhost; "
            "style-src 'self' 'unsafe-inline'; "
            "script-src 'self' 'unsafe-eval'; "
            "font-src 'self' data: asset: asset://localhost");
}

}  // namespace
}  // namespace wiki::shell
