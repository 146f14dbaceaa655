/*
 * Loads the settings from the current file, the legacy file or the defaults, and writes them back
 * as a file only its owner can read. Loading fills a missing key from the credential store and
 * ends in normalize_settings. Writing first moves a file that would not load out of the way, then
 * makes the target private, and only then replaces its contents, so the new bytes do not pass
 * through a file with a wider mode.
 */
#include "desktop/settings/settings_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <optional>

#include "desktop/settings/settings_json.h"
#include "desktop/settings/settings_paths.h"
#include "desktop_log.h"
#include "wiki_engine/util/environment.h"
#include "wiki_engine/util/file_io.h"

namespace fs = std::filesystem;

namespace wiki {
namespace {

constexpr mode_t kSettingsMode = 0600;

// A failed stat of whatever cause counts as no file, and since stat follows links, so does a
// dangling link.
bool has_attributes(const fs::path& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

Result<StandaloneWikiSettings, std::string> read_settings_file(const fs::path& path) {
  WikiResult<std::string> text = read_text_file(path);
  if (!text.ok()) return failure("failed to read " + path_text(path) + ": " + text.error().message);
  Result<StandaloneWikiSettings, std::string> parsed = parse_settings_file(*text);
  if (!parsed.ok()) return failure("failed to parse " + path_text(path) + ": " + parsed.error());
  return parsed;
}

// write_file_atomic keeps the mode of the file it replaces, so the file is
// made private, or created empty and private, before the new bytes arrive.
// Gives whether it was created here.
Result<bool, std::string> make_private(const fs::path& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) == 0) {
    // Refused before the chmod below, which would otherwise change the mode of a folder.
    if (S_ISDIR(st.st_mode)) return failure(os_error_text(EISDIR));
    if ((st.st_mode & 07777) != kSettingsMode && ::chmod(path.c_str(), kSettingsMode) != 0) {
      return failure(os_error_text(errno));
    }
    return false;
  }
  if (errno != ENOENT) return failure(os_error_text(errno));
  // O_EXCL makes the open fail if something has appeared at the path since the stat, so true is
  // returned only for a file created here, which the caller may then delete.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, kSettingsMode);
  if (fd < 0) return failure(os_error_text(errno));
  // The umask may have taken bits away.
  const int changed = ::fchmod(fd, kSettingsMode);
  // Saved at once, because close and unlink may overwrite errno.
  const int err = errno;
  ::close(fd);
  if (changed != 0) {
    ::unlink(path.c_str());
    return failure(os_error_text(err));
  }
  return true;
}

bool is_plain_file(const fs::path& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// A file that would not load is kept rather than overwritten.
Result<void, std::string> keep_unloadable_file(const fs::path& path) {
  // A missing file or a folder is left for make_private to deal with, and a file that loads can
  // simply be replaced.
  if (!is_plain_file(path) || read_settings_file(path).ok()) return {};
  fs::path kept = path;
  // At second 1700000000, settings.json is kept as settings.json.bad-1700000000. If that name is
  // taken, the rename refuses and the write fails, so neither copy is lost.
  kept += ".bad-" + std::to_string(static_cast<long long>(std::time(nullptr)));
  WikiResult<RenameOutcome> moved = rename_no_replace(path, kept);
  if (!moved.ok()) return failure(moved.error().message);
  if (*moved == RenameOutcome::TargetExists) return failure(os_error_text(EEXIST));
  log_desktop_warning("settings file " + path_text(path) + " could not be loaded; kept it as " +
                      path_text(kept));
  return {};
}

}  // namespace

Result<StandaloneWikiSettings, std::string> load_settings(CredentialStore& credentials) {
  fs::path path = settings_file_path();
  // The legacy file stands in only for an absent settings file; one that is present but broken
  // gives an error instead.
  if (!has_attributes(path)) path = legacy_settings_file_path();

  StandaloneWikiSettings settings;
  if (has_attributes(path)) {
    WIKI_ASSIGN_OR_RETURN(settings, read_settings_file(path));
  } else {
    settings = default_settings();
    // The variable counts only when neither file exists; a root read from a file wins over it.
    if (std::optional<std::string> root = env_text("TAVO_WIKI_ROOT")) settings.wikiRoot = *root;
  }

  if (settings.llm.apiKey.empty()) {
    // A credential store that fails does not fail the load; the key just stays empty.
    Result<std::optional<std::string>, std::string> key = credentials.read();
    if (key.ok() && *key) settings.llm.apiKey = **key;
  }
  return normalize_settings(std::move(settings));
}

Result<void, std::string> write_settings_file(const fs::path& path,
                                              const StandaloneWikiSettings& settings) {
  // Must come before make_private: the empty file created there would not parse and would itself
  // be moved aside.
  WIKI_TRY(keep_unloadable_file(path));
  WIKI_ASSIGN_OR_RETURN(const bool created, make_private(path));
  WikiResult<void> written = write_file_atomic(path, settings_file_bytes(settings));
  if (!written.ok()) {
    // An empty file left behind would hide the legacy file at the next start.
    if (created) ::unlink(path.c_str());
    return failure(written.error().message);
  }
  return {};
}

}  // namespace wiki
