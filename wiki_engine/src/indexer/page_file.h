// Reading one page file for indexing: its bytes, their content hash and
// the file's modification time; and the stamp that lets a later sync tell
// the file unchanged from a stat alone.
#pragma once

#include <sys/stat.h>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "wiki_engine/wiki_error.h"

namespace wiki {

// What a stat said of a file when its bytes were read, kept beside its
// rows. A file whose stat still says the same was not rewritten since,
// unless it was rewritten so soon after an earlier write that the file
// system's coarse clock gave both the same time ("racily clean"): a stamp
// whose last change lies within kTimestampSlackNs of the read proves
// nothing. The change time is in it because no tool sets it back: an edit
// in place that keeps the size and restores the mtime still moves it.
struct FileStamp {
  int64_t size = 0;
  int64_t mtime_ns = 0;
  int64_t ctime_ns = 0;
  int64_t inode = 0;
  int64_t checked_ns = 0;  // wall clock just before the bytes were read
};

// Covers the coarsest timestamps of common file systems (FAT's 2 s).
inline constexpr int64_t kTimestampSlackNs = 2'000'000'000;

// True when `seen`, a later stat's stamp, shows the file the stamp was
// taken of (`seen.checked_ns` aside), and the stamp was taken long enough
// after the file's last change to vouch for its bytes.
bool stamp_vouches_for(const FileStamp& stamp, const FileStamp& seen);

// The stamp of a stat taken at or after `checked_ns`.
FileStamp stamp_of(const struct stat& st, int64_t checked_ns);

bool operator==(const FileStamp& a, const FileStamp& b);

struct PageFile {
  std::string bytes;
  std::string content_hash;
  int64_t mtime_ns = 0;  // 0 when unknown or before the epoch
  FileStamp stamp;       // as fstat said after the read
};

// True when the extension is "md" in any ASCII letter case; ".md" alone
// has no extension.
bool is_markdown_path(const std::filesystem::path& path);
bool is_markdown_name(std::string_view file_name);

// Nanoseconds since the epoch, on the clock file systems stamp files with.
int64_t now_unix_nanos();

// True when an error number says the file is gone.
bool is_not_found(int error_number);

// The file's bytes, hash and time; none when the file does not exist, Io for
// any other failure (a folder named "x.md" included).
WikiResult<std::optional<PageFile>> read_page_file(const std::filesystem::path& path);

}  // namespace wiki
