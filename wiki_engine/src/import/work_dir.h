// The folder one import works in until its copy is recorded: inside the
// index folder, which the page walk never enters, and on the file system
// of the raw area, so that its results move there by a rename. The import
// holds a lock in it while it runs; the lock dies with a killed import,
// which is how the start-up sweep tells its folder from a running one's.
#pragma once

#include <filesystem>
#include <string>

#include "wiki_engine/util/result.h"

namespace wiki {

class ImportWorkDir {
 public:
  // A fresh folder below `root`/.index, locked.
  static Result<ImportWorkDir, std::string> make(const std::filesystem::path& root);

  ImportWorkDir(ImportWorkDir&& other) noexcept;
  ImportWorkDir& operator=(ImportWorkDir&&) = delete;
  ImportWorkDir(const ImportWorkDir&) = delete;
  // Removes the folder with whatever is still in it.
  ~ImportWorkDir();

  const std::filesystem::path& path() const { return path_; }

 private:
  ImportWorkDir(std::filesystem::path path, int lock_fd)
      : path_(std::move(path)), lock_fd_(lock_fd) {}

  std::filesystem::path path_;
  int lock_fd_ = -1;
};

// Removes the work folders of imports that no longer run: those whose lock
// nobody holds, and those without a lock made before this process started
// (a younger one may be an import that has not taken its lock yet).
void remove_abandoned_import_work(const std::filesystem::path& root);

}  // namespace wiki
