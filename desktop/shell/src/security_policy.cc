/*
 * Builds the Content-Security-Policy text, filling the ipc and asset origins from shared constants
 * so that the directives agree; of these directives, connect-src alone admits loopback HTTP and
 * WebSocket addresses.
 */
#include "desktop/shell/security_policy.h"

#include <fmt/format.h>

#include "desktop/shell/scheme_uri.h"

namespace wiki::shell {

std::string content_security_policy() {
  return fmt::format(
      "default-src 'self' ipc: {ipc}; "
      "connect-src 'self' ipc: {ipc} ws://127.0.0.1:* http://127.0.0.1:* http://localhost:*; "
      "img-src 'self' data: blob: asset: {asset}; "
      "style-src 'self' 'unsafe-inline'; "
      "script-src 'self' 'unsafe-eval'; "
      "font-src 'self' data: asset: {asset}",
      fmt::arg("ipc", kIpcOrigin), fmt::arg("asset", kAssetOrigin));
}

}  // namespace wiki::shell
