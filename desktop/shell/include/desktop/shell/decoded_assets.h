// The embedded front end's files are stored Brotli-compressed. A client that
// cannot take Brotli as it is stored (the window's scheme handler, an HTTP
// client without "br") gets a file decoded on its first request and the
// same bytes for the rest of the process: nothing is decoded twice, nothing
// is ever compressed while serving.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace wiki::shell {

// The decoded bytes of `stored`, which must be embedded bytes that live as
// long as the process: their address keys the cache. Nothing when they are
// not a whole Brotli stream. Safe from any thread; concurrent first
// requests for one file decode it once.
std::optional<std::string_view> decoded_asset(std::string_view stored);

// What is logged and answered when an embedded file does not decode: the
// build that embedded it is broken.
std::string undecodable_asset_text(std::string_view path);

// How many files this process has decoded so far.
std::size_t asset_decodings();

// The bytes a whole Brotli stream stands for; nothing when `compressed` is
// truncated, corrupt or followed by other bytes.
std::optional<std::string> brotli_decode(std::string_view compressed);

}  // namespace wiki::shell
