// Reading one entry of a ZIP archive whole, within bounds that keep a
// hostile archive (a ZIP bomb) from taking the memory: an entry may expand
// to at most kMaxZipEntryBytes and at most kMaxZipRatio times its stored size.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "wiki_engine/util/result.h"

struct zip;

namespace wiki {

inline constexpr uint64_t kMaxZipEntryBytes = uint64_t{256} << 20;
inline constexpr uint64_t kMaxZipRatio = 100;

class ZipArchive {
 public:
  // The archive reader's error text on failure.
  static Result<ZipArchive, std::string> open(const std::filesystem::path& path);
  ZipArchive(ZipArchive&&) noexcept;
  ~ZipArchive();

  // None when there is no entry of that exact name.
  bool has_entry(std::string_view name) const;
  // The entry's bytes; a missing entry, a bound passed or a damaged entry is
  // an error text.
  Result<std::string, std::string> read(std::string_view name) const;

 private:
  explicit ZipArchive(zip* archive) : archive_(archive) {}
  zip* archive_;
};

}  // namespace wiki
