// The two halves of write_file_atomic (file_io.h) apart, for a caller that
// puts several files in place together once something else is settled.
#pragma once

#include <filesystem>
#include <string_view>
#include <utility>

#include "wiki_engine/wiki_error.h"

namespace wiki {

// The bytes are in a synced temporary file beside the target, locked
// against start-up cleaning until put in place. Dropped before that, the
// temporary file goes.
class StagedFile {
 public:
  StagedFile(StagedFile&& other) noexcept;
  StagedFile& operator=(StagedFile&&) = delete;
  ~StagedFile();

  const std::filesystem::path& temp() const { return temp_; }
  // The file replaced: a link's target, not the link.
  const std::filesystem::path& target() const { return target_; }

  // Renames the temporary file over the target. The folder is not synced:
  // sync_folder once for all the files put in place there.
  WikiResult<void> put_in_place();

  // The caller moved the temporary file itself; there is nothing to remove.
  void moved_away();

 private:
  friend WikiResult<StagedFile> stage_file(const std::filesystem::path& path,
                                           std::string_view bytes);
  StagedFile(std::filesystem::path temp, std::filesystem::path target, int lock_holder)
      : temp_(std::move(temp)), target_(std::move(target)), lock_holder_(lock_holder) {}

  std::filesystem::path temp_;  // empty once put in place
  std::filesystem::path target_;
  int lock_holder_;  // -1 once put in place or moved from
};

// As write_file_atomic up to the rename.
WikiResult<StagedFile> stage_file(const std::filesystem::path& path, std::string_view bytes);

// Makes the renames and new names inside a folder durable.
WikiResult<void> sync_folder(const std::filesystem::path& folder);

}  // namespace wiki
