/*
 * Decodes embedded Brotli files on first request and keeps the outcome for the life of the
 * process. decoded_asset finds the file's entry under the cache mutex, then decodes under that
 * entry's own once_flag, so a slow file holds up only requests for itself.
 */
#include "desktop/shell/decoded_assets.h"

#include <brotli/decode.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <utility>

namespace wiki::shell {
namespace {

// Once the flag is set, empty bytes mean that decoding failed; the failure is kept and not tried
// again.
struct DecodedFile {
  std::once_flag once;
  std::optional<std::string> bytes;
};

struct Cache {
  std::mutex mutex;
  // Keyed by the stored bytes' address; entries are never removed, so a
  // view handed out stays valid.
  std::map<const char*, std::unique_ptr<DecodedFile>> files;
  std::atomic<std::size_t> decodings = 0;
};

Cache& cache() {
  static Cache* instance = new Cache;  // outlives every thread that serves
  return *instance;
}

// The address alone is the key, so views of different lengths starting at the same byte share an
// entry.
DecodedFile& entry_for(std::string_view stored) {
  Cache& c = cache();
  std::lock_guard lock(c.mutex);
  std::unique_ptr<DecodedFile>& file = c.files[stored.data()];
  if (!file) file = std::make_unique<DecodedFile>();
  return *file;
}

}  // namespace

std::optional<std::string> brotli_decode(std::string_view compressed) {
  std::unique_ptr<BrotliDecoderState, decltype(&BrotliDecoderDestroyInstance)> decoder(
      BrotliDecoderCreateInstance(nullptr, nullptr, nullptr), BrotliDecoderDestroyInstance);
  if (!decoder) return std::nullopt;
  const auto* next_in = reinterpret_cast<const std::uint8_t*>(compressed.data());
  std::size_t available_in = compressed.size();
  std::string out;
  std::array<std::uint8_t, 64 * 1024> buffer;
  for (;;) {
    std::uint8_t* next_out = buffer.data();
    std::size_t available_out = buffer.size();
    const BrotliDecoderResult result = BrotliDecoderDecompressStream(
        decoder.get(), &available_in, &next_in, &available_out, &next_out, nullptr);
    // Output is taken before the result is judged, as every round may have produced some: 150,000
    // bytes arrive as 65,536, 65,536 and 18,928.
    out.append(reinterpret_cast<const char*>(buffer.data()), buffer.size() - available_out);
    if (result == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) continue;
    if (result == BROTLI_DECODER_RESULT_SUCCESS && available_in == 0) return out;
    // All input was handed over at the start, so a request for more means a truncated stream.
    // Success with input left over means other bytes follow it.
    return std::nullopt;
  }
}

std::optional<std::string_view> decoded_asset(std::string_view stored) {
  DecodedFile& file = entry_for(stored);
  std::call_once(file.once, [&] {
    file.bytes = brotli_decode(stored);
    // Failed decodings count too. Relaxed order is enough because call_once itself makes the bytes
    // visible to other threads.
    cache().decodings.fetch_add(1, std::memory_order_relaxed);
  });
  if (!file.bytes) return std::nullopt;
  return std::string_view(*file.bytes);
}

std::string undecodable_asset_text(std::string_view path) {
  return "the embedded file " + std::string(path) + " does not decode";
}

std::size_t asset_decodings() { return cache().decodings.load(std::memory_order_relaxed); }

}  // namespace wiki::shell
