/*
 * Brings the index up to date with the wiki's files, and saves or restores the index's metadata as
 * a JSON file. Export and import share one path resolver, which settles the file name, its
 * extension and its place before the file is opened. Export gathers the data first and writes it
 * last; import reads, checks and decodes the file before handing it to the engine. File errors are
 * reported with the system's message alone, while engine errors use their display text.
 */
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "wiki_commands/args.h"
#include "wiki_commands/checks.h"
#include "wiki_commands/command_context.h"
#include "wiki_commands/index_commands.h"
#include "wiki_commands/reply.h"
#include "wiki_engine/handle/sync_index.h"
#include "wiki_engine/indexer/rescan.h"
#include "wiki_engine/records/backup.h"
#include "wiki_engine/records/reindex_report.h"
#include "wiki_engine/store/metadata_backup.h"
#include "wiki_engine/util/file_io.h"
#include "wiki_engine/util/page_ids.h"
#include "wiki_engine/util/paths.h"
#include "wiki_engine/util/unicode.h"

namespace wiki {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kDefaultBackupName = "wiki-metadata-backup.json";
constexpr std::string_view kMetadataPathLabel = "metadata path";

// Looks only at the part after the last slash or backslash, and ignores ASCII case:
// "a/Backup.JSON" passes. A leading dot starts a hidden name and not an extension, so ".json"
// alone is refused, as is "a.json/b".
bool has_json_extension(std::string_view path) {
  const size_t separator = path.find_last_of("/\\");
  const std::string_view name =
      separator == std::string_view::npos ? path : path.substr(separator + 1);
  const size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return false;
  const std::string_view extension = name.substr(dot + 1);
  // The length must be tested first: `std::equal` is given no end for "json" and would read past
  // it for a longer extension.
  return extension.size() == 4 &&
         std::equal(extension.begin(), extension.end(), "json", [](char c, char lower) {
           return (c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c) == lower;
         });
}

// Whether `file`, its links followed, lies in the wiki's index folder,
// whose files belong to the database alone.
Result<bool, std::string> lies_in_index_folder(const fs::path& root, const fs::path& file) {
  WIKI_ASSIGN_OR_RETURN(std::optional<ResolvedPath> resolved,
                        as_message(resolve_below_root(root, file)));
  // An empty result from the resolver counts as not being in the index folder.
  return resolved && names_index_folder(resolved->below.native());
}

// The backup file that `given` (or the default name) names. An absolute
// path is taken as it is, wherever it leads; any other path is the wiki's:
// a ".." part or a link that leads out of the root is refused. Neither may
// name a file in the index folder.
Result<fs::path, std::string> resolve_metadata_path(const WikiIndex& index,
                                                    const std::optional<std::string>& given) {
  // The default stands in only for a missing path; a given path of nothing but white space is an
  // error. The view points into `given` or the constant, so `given` must outlive its use here.
  const std::string_view trimmed = trim_unicode(given ? *given : kDefaultBackupName);
  if (trimmed.empty()) return failure(std::string("metadata path is empty"));
  if (!has_json_extension(trimmed)) {
    return failure(std::string("metadata path must be a .json file"));
  }
  fs::path file = fs::path(std::string(trimmed)).lexically_normal();
  if (!file.is_absolute()) {
    // The check takes the path as written, not the normalised one: "a/../b.json" normalises to
    // "b.json", which would hide the ".." part.
    WIKI_TRY(validate_wiki_path_arg(trimmed, kMetadataPathLabel));
    WIKI_ASSIGN_OR_RETURN(std::optional<fs::path> inside,
                          as_message(path_inside_root(index.root(), trimmed)));
    if (!inside) return failure(invalid_path_arg_text(kMetadataPathLabel, trimmed));
    file = std::move(*inside);
  }
  // This comes after both branches, so absolute paths and paths resolved below the root pass
  // through the same test.
  WIKI_ASSIGN_OR_RETURN(bool in_index, lies_in_index_folder(index.root(), file));
  if (in_index) return failure(invalid_path_arg_text(kMetadataPathLabel, trimmed));
  return file;
}

CommandReply wiki_reindex_command(const CommandContext& context, const CommandArgs& args) {
  WIKI_ASSIGN_OR_RETURN(std::optional<bool> full, args.optional_flag("full"));
  WIKI_ASSIGN_OR_RETURN(const WikiIndex* index, context.index());
  // Only an explicit true rebuilds the index; otherwise it is synchronised, with files compared by
  // their contents.
  WIKI_ASSIGN_OR_RETURN(ReindexReport report,
                        as_message(full.value_or(false) ? rebuild_index(*index)
                                                        : sync_index(*index, FileCheck::Contents)));
  return ipc_response(report);
}

CommandReply wiki_export_metadata_command(const CommandContext& context, const CommandArgs& args) {
  WIKI_ASSIGN_OR_RETURN(std::optional<std::string> path, args.optional_text("path"));
  WIKI_ASSIGN_OR_RETURN(const WikiIndex* index, context.index());
  WIKI_ASSIGN_OR_RETURN(WikiMetadataBackup backup, as_message(export_metadata(*index)));
  // The path is settled before the folders are created, so a refused path leaves nothing on disk.
  WIKI_ASSIGN_OR_RETURN(fs::path file, resolve_metadata_path(*index, path));
  // File failures are the system's own text, without the engine's prefix.
  if (WikiResult<void> made = create_dirs(file.parent_path()); !made.ok()) {
    return failure(made.error().message);
  }
  std::string text;
  serialize_metadata_backup_pretty(backup, text);
  // The parent folder must exist by now, which is why the folders are created first.
  if (WikiResult<void> written = write_file_atomic(file, text); !written.ok()) {
    return failure(written.error().message);
  }
  // The counts are the sizes of the lists just written, and the path is the resolved one, repaired
  // to UTF-8 so that it can be a JSON string.
  return ipc_response(MetadataExportResult{utf8_lossy(file.native()), backup.block_meta.size(),
                                           backup.review_history.size(),
                                           backup.raw_imports.size()});
}

// The file is read and decoded whole before the database is touched, so a
// file that fails to decode changes nothing.
CommandReply wiki_import_metadata_command(const CommandContext& context, const CommandArgs& args) {
  WIKI_ASSIGN_OR_RETURN(std::string path, args.text("path"));
  WIKI_ASSIGN_OR_RETURN(std::optional<bool> replace, args.optional_flag("replace"));
  WIKI_ASSIGN_OR_RETURN(std::optional<bool> dry_run, args.optional_flag("dryRun"));
  WIKI_ASSIGN_OR_RETURN(const WikiIndex* index, context.index());
  // A path is required for an import, so the default backup name is never used here, and an empty
  // text fails.
  WIKI_ASSIGN_OR_RETURN(fs::path file, resolve_metadata_path(*index, path));
  WikiResult<std::string> bytes = read_file_bytes(file);
  if (!bytes.ok()) return failure(bytes.error().message);
  // The encoding is tested before parsing, so bad bytes give this message and not a JSON error.
  if (!is_utf8(*bytes)) return failure(std::string("stream did not contain valid UTF-8"));
  WIKI_ASSIGN_OR_RETURN(WikiMetadataBackup backup, parse_metadata_backup(*bytes));
  // Both flags count as false when missing, so a plain call asks for neither replacement nor a dry
  // run.
  WIKI_ASSIGN_OR_RETURN(MetadataImportReport report,
                        as_message(import_metadata(*index, backup, replace.value_or(false),
                                                   dry_run.value_or(false))));
  return ipc_response(report);
}

}  // namespace

std::vector<CommandEntry> index_command_entries() {
  return {
      {"wiki_reindex", CommandRun::kTask, wiki_reindex_command},
      {"wiki_export_metadata", CommandRun::kTask, wiki_export_metadata_command},
      {"wiki_import_metadata", CommandRun::kTask, wiki_import_metadata_command},
  };
}

}  // namespace wiki
