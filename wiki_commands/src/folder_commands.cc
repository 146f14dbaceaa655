/*
 * Lists one folder of the wiki and opens or creates the daily page. A listing checks the path
 * text, resolves it inside the root, reads one level and sorts it with folders first. The daily
 * command claims its file on disk before writing, so that creation and reopening take separate
 * paths. Page writes and index updates are left to the engine, and the file system's error codes
 * are turned into reply texts here.
 */
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "wiki_commands/args.h"
#include "wiki_commands/checks.h"
#include "wiki_commands/command_context.h"
#include "wiki_commands/dir_entry.h"
#include "wiki_commands/folder_commands.h"
#include "wiki_commands/reply.h"
#include "wiki_engine/edit/block_edits.h"
#include "wiki_engine/edit/commit.h"
#include "wiki_engine/indexer/page_upsert.h"
#include "wiki_engine/records/upsert_outcome.h"
#include "wiki_engine/util/file_io.h"
#include "wiki_engine/util/page_ids.h"
#include "wiki_engine/util/paths.h"
#include "wiki_engine/util/unicode.h"

namespace wiki {
namespace {

namespace fs = std::filesystem;

// The `{}` is found and replaced as plain text, not by a formatting call, so the template must
// contain it.
constexpr std::string_view kDailyTemplate = "# Daily Note: {}\n\n- \n";

// Strips slashes at both ends only: "/a/b/" gives "a/b", and "" or "///" gives an empty view. The
// result points into the argument's text.
std::string_view trim_slashes(std::string_view path) {
  const size_t first = path.find_first_not_of('/');
  if (first == std::string_view::npos) return {};
  return path.substr(first, path.find_last_not_of('/') - first + 1);
}

char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Some file systems leave the entry type unknown, and only then is the extra system call made.
// Neither way follows links, so a link to a folder is listed as a non-folder, as is an entry whose
// `lstat` fails.
bool entry_is_dir(const fs::path& folder, const dirent& entry) {
  if (entry.d_type != DT_UNKNOWN) return entry.d_type == DT_DIR;
  struct stat st {};
  return ::lstat((folder / entry.d_name).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The entries of `folder` one level deep, ".index" left out; `rel` is the
// folder's path below the root ("" for the root).
Result<std::vector<DirEntry>, std::string> read_folder(const fs::path& folder,
                                                       const std::string& rel) {
  std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), ::closedir);
  if (!dir) return failure(os_error_text(errno));
  std::vector<DirEntry> entries;
  for (;;) {
    // `readdir` returns null both at the end and on an error, and leaves errno alone at the end.
    // Without this reset an older error code would make a complete listing fail.
    errno = 0;
    const dirent* entry = ::readdir(dir.get());
    if (entry == nullptr) {
      if (errno != 0) return failure(os_error_text(errno));
      break;
    }
    const std::string_view name = entry->d_name;
    if (name == "." || name == ".." || name == ".index") continue;
    // File names may hold bytes that are not UTF-8, so the reply carries a repaired text. The type
    // lookup below still uses the raw name, since the repaired one may not exist on disk.
    const std::string shown = utf8_lossy(name);
    entries.push_back(
        DirEntry{shown, rel.empty() ? shown : rel + "/" + shown, entry_is_dir(folder, *entry)});
  }
  // Names that differ only in ASCII case compare equal, and the stable sort keeps those in the
  // order they were read.
  std::stable_sort(entries.begin(), entries.end(), listing_order_less);
  return entries;
}

CommandReply wiki_list_command(const CommandContext& context, const CommandArgs& args) {
  WIKI_ASSIGN_OR_RETURN(std::string path, args.text("path"));
  // With the outer slashes gone, "/notes/" means "notes" and "/" means the root, whose path is the
  // empty text.
  const std::string trimmed(trim_slashes(path));
  WIKI_TRY(validate_wiki_path_arg(trimmed, "wiki path"));
  if (names_index_folder(trimmed)) return failure(invalid_path_arg_text("wiki path", trimmed));
  WIKI_ASSIGN_OR_RETURN(const WikiIndex* index, context.index());
  WIKI_ASSIGN_OR_RETURN(std::optional<fs::path> folder,
                        as_message(path_inside_root(index->root(), trimmed)));
  // A folder that leads out of the wiki through a link is not the wiki's.
  if (!folder) return failure(invalid_path_arg_text("wiki path", trimmed));
  struct stat st {};
  // A path that cannot be examined, such as a folder that does not exist, gives an empty list and
  // not an error.
  if (::stat(folder->c_str(), &st) != 0) return ipc_response(std::vector<DirEntry>());
  WIKI_ASSIGN_OR_RETURN(std::string rel, as_message(page_id_from_path(index->root(), *folder)));
  WIKI_ASSIGN_OR_RETURN(std::vector<DirEntry> entries, read_folder(*folder, rel));
  return ipc_response(entries);
}

// Today in the user's time zone (TZ honoured), as "%Y-%m-%d".
std::string local_date_today() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  ::tzset();
  ::localtime_r(&now, &local);
  // A four-digit year needs ten characters and the terminator, which fit in 16.
  char text[16];
  const size_t length = std::strftime(text, sizeof text, "%Y-%m-%d", &local);
  return std::string(text, length);
}

// Creates the page file empty unless something is there already, so two
// callers cannot both take the page as new and one write over the other's.
// True when this call made it.
Result<bool, std::string> claim_new_file(const fs::path& file) {
  WIKI_TRY(as_message(create_dirs(file.parent_path())));
  // O_EXCL makes the test for an existing file and its creation one step, and a link at that path
  // counts as existing even when its target is missing.
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
  if (fd >= 0) {
    ::close(fd);
    return true;
  }
  if (errno == EEXIST) return false;
  return failure(WikiError::io(os_error_text(errno)).display());
}

CommandReply wiki_new_daily_command(const CommandContext& context, const CommandArgs& args) {
  WIKI_ASSIGN_OR_RETURN(std::optional<std::string> content, args.optional_text("content"));
  // The date is taken once, so the file name and the heading agree even when midnight passes
  // during the call.
  const std::string date = local_date_today();
  const std::string page = "daily/" + date + ".md";
  WIKI_ASSIGN_OR_RETURN(const WikiIndex* index, context.index());
  WIKI_ASSIGN_OR_RETURN(fs::path file, as_message(page_file_inside_root(index->root(), page)));
  WIKI_ASSIGN_OR_RETURN(bool made, claim_new_file(file));
  if (!made) {
    // Today's page is opened as it is; only the index catches up with it.
    WIKI_TRY(as_message(upsert_page(*index, file)));
    return ipc_response(page);
  }
  std::string text = content ? *content : std::string(kDailyTemplate);
  // Only the template is filled in; a `{}` in the caller's own content stays as written. The 2 is
  // the length of `{}`.
  if (!content) text.replace(text.find("{}"), 2, date);
  // A failed write must remove the claimed file, or the next call would take the empty file for
  // today's finished page.
  if (Result<void, std::string> written = as_message(write_page(*index, page, text));
      !written.ok()) {
    ::unlink(file.c_str());
    return failure(written.error());
  }
  WIKI_TRY(as_message(assign_anchors(*index, page)));
  return ipc_response(page);
}

}  // namespace

// Folders come before files, so folder "z" precedes file "a". Within a kind, names compare byte by
// byte with ASCII letters folded, so "b.md" precedes "Zeta.md". Bytes are compared unsigned, which
// puts non-ASCII names after ASCII ones.
bool listing_order_less(const DirEntry& a, const DirEntry& b) {
  if (a.is_dir != b.is_dir) return a.is_dir;
  return std::lexicographical_compare(a.name.begin(), a.name.end(), b.name.begin(), b.name.end(),
                                      [](char x, char y) {
                                        return static_cast<unsigned char>(ascii_lower(x)) <
                                               static_cast<unsigned char>(ascii_lower(y));
                                      });
}

std::vector<CommandEntry> folder_command_entries() {
  return {
      {"wiki_list", CommandRun::kTask, wiki_list_command},
      {"wiki_new_daily", CommandRun::kTask, wiki_new_daily_command},
  };
}

}  // namespace wiki
