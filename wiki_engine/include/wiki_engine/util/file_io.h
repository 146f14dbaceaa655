// Whole-file reads and safe writes of user files. Failures are Io errors whose
// text is the operating system's, e.g. "No such file or directory (os error 2)".
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "wiki_engine/wiki_error.h"

namespace wiki {

// The text of an errno value as users see it behind "io error: ".
std::string os_error_text(int errnum);

// The whole file as bytes. A missing file is an error like any other.
WikiResult<std::string> read_file_bytes(const std::filesystem::path& path);

// As read_file_bytes, but a file that does not exist gives nullopt; every
// other failure (a folder, no permission) is still an error.
WikiResult<std::optional<std::string>> read_file_if_exists(const std::filesystem::path& path);

// As the two above, and bytes that are not valid UTF-8 are a read failure.
WikiResult<std::string> read_text_file(const std::filesystem::path& path);
WikiResult<std::optional<std::string>> read_text_file_if_exists(const std::filesystem::path& path);

// Whether `name` is one write_file_atomic gives its temporary files
// (".<target>.tmp-" and 16 hex digits); a kill during a write leaves one.
bool is_atomic_write_temp_name(std::string_view name);

// Removes such a temporary file unless a write still holds it: a writer
// keeps an exclusive lock on its temporary file until the rename, and the
// lock dies with a killed writer. Nothing is reported: a file that cannot
// be opened or is in use is left for a later start.
void remove_abandoned_temp_file(const std::filesystem::path& path);

// Replaces `path` with `bytes` so that a reader sees the old content or the
// new, never a part: the bytes go to a fresh file in the same folder, are
// synced, and the file is renamed over `path`. A replaced file keeps its mode;
// a new one gets the usual 0666 less the umask. A link is written through,
// so it stays a link. On failure the temporary file is gone and `path` is
// untouched, except when syncing the folder after the rename fails.
WikiResult<void> write_file_atomic(const std::filesystem::path& path, std::string_view bytes);

enum class RenameOutcome {
  Renamed,
  TargetExists,  // nothing was moved; the caller words the refusal
};

// Moves a file or folder to `to`, never replacing something already there.
WikiResult<RenameOutcome> rename_no_replace(const std::filesystem::path& from,
                                            const std::filesystem::path& to);

// Creates `path` and every missing folder above it; an existing folder is fine.
WikiResult<void> create_dirs(const std::filesystem::path& path);

// New files that never replace anything.

enum class CreateOutcome {
  Created,
  NameTaken,  // an entry of that name exists (a dangling link included)
};

// Creates `path` with `bytes` (mode 0666 less the umask), never replacing,
// and never following, whatever already has that name. The bytes are synced;
// a failed write removes the part written.
WikiResult<CreateOutcome> create_file_exclusive(const std::filesystem::path& path,
                                                std::string_view bytes);

}  // namespace wiki
