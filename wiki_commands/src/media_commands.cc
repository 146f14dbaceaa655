/*
 * Attaches files to a page and serves a page's image back as a data URL. The attach commands take
 * their bytes from a file on disk or from the argument list; both settle the page id, the file
 * name and the assets folder, then end in store_attachment, which hashes, names and writes. The
 * data URL command goes the other way: resolve_media_path finds the file, its extension gives the
 * MIME type, and its bytes are encoded into the reply.
 */
#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <vector>

#include "media_files.h"
#include "wiki_commands/args.h"
#include "wiki_commands/checks.h"
#include "wiki_commands/command_context.h"
#include "wiki_commands/media_commands.h"
#include "wiki_commands/media_results.h"
#include "wiki_commands/reply.h"
#include "wiki_engine/util/base64.h"
#include "wiki_engine/util/file_io.h"
#include "wiki_engine/util/hash.h"
#include "wiki_engine/util/paths.h"
#include "wiki_engine/util/unicode.h"

namespace wiki {
namespace {

namespace fs = std::filesystem;

constexpr char kInvalidFileName[] = "invalid media file name";

// The new file's paths from the root and from the page's folder.
MediaAttachResult attach_result(std::string_view page, std::string_view stored, std::string hash) {
  // The stored name may hold bytes that are not UTF-8, which a JSON reply cannot carry, hence the
  // lossy conversion.
  const std::string relative = page_assets_folder_name(page) + "/" + utf8_lossy(stored);
  const std::string folder = page_folder_part(page);
  // For a page in "notes" with assets folder "A", the file "x.png" gives "notes/A/x.png" from the
  // root and "A/x.png" from the page. A page without a folder gets the same path in both fields.
  return {folder.empty() ? relative : folder + "/" + relative, relative, std::move(hash)};
}

// The steps both attach commands end with: hash, name, store. The folder
// exists already.
CommandReply store_attachment(const fs::path& folder, std::string_view page, std::string_view name,
                              std::string_view bytes) {
  // The full hash goes into the reply, while its first 8 characters serve as the tag that tells a
  // new file from one already using the name. The tag is a view into `hash`, so `hash` may be
  // moved from only after the file is stored.
  std::string hash = content_hash(bytes);
  WIKI_ASSIGN_OR_RETURN(
      std::string stored,
      store_new_media_file(folder, name, std::string_view(hash).substr(0, 8), bytes));
  return ipc_response(attach_result(page, stored, std::move(hash)));
}

CommandReply wiki_attach_media_command(const CommandContext& context, const CommandArgs& args) {
  WIKI_ASSIGN_OR_RETURN(std::string page, args.text("page"));
  WIKI_ASSIGN_OR_RETURN(std::string source_path, args.text("sourcePath"));
  WIKI_ASSIGN_OR_RETURN(const WikiIndex* index, context.index());
  struct stat st;
  // A NUL inside the path would end it early for stat, which would then test another file than the
  // one named. stat follows links, so a link to a regular file passes while a folder or a device
  // does not.
  if (source_path.find('\0') != std::string::npos || ::stat(source_path.c_str(), &st) != 0 ||
      !S_ISREG(st.st_mode)) {
    return failure("media source not found: " + source_path);
  }
  // The source is tested before this point, so a missing one leaves no new assets folder behind.
  WIKI_ASSIGN_OR_RETURN(page, page_arg(page));
  WIKI_ASSIGN_OR_RETURN(fs::path folder, prepare_assets_folder(index->root(), page));
  WikiResult<std::string> bytes = read_file_bytes(source_path);
  if (!bytes.ok()) return failure(bytes.error().message);
  const std::optional<std::string_view> name = last_plain_name(source_path);
  if (!name) return failure(std::string(kInvalidFileName));
  return store_attachment(folder, page, *name, *bytes);
}

CommandReply wiki_attach_media_bytes_command(const CommandContext& context,
                                             const CommandArgs& args) {
  WIKI_ASSIGN_OR_RETURN(std::string page, args.text("page"));
  WIKI_ASSIGN_OR_RETURN(std::string file_name, args.text("fileName"));
  WIKI_ASSIGN_OR_RETURN(std::vector<uint8_t> bytes, args.list<uint8_t>("bytes"));
  if (bytes.empty()) return failure(std::string("media content is empty"));
  WIKI_ASSIGN_OR_RETURN(const WikiIndex* index, context.index());
  WIKI_ASSIGN_OR_RETURN(page, page_arg(page));
  // Tested before the folder is prepared, so a bad name creates nothing on disk.
  const std::optional<std::string_view> name = last_plain_name(file_name);
  if (!name) return failure(std::string(kInvalidFileName));
  WIKI_ASSIGN_OR_RETURN(fs::path folder, prepare_assets_folder(index->root(), page));
  // A view over the vector's own storage, without a copy; `bytes` has to live until the store call
  // returns.
  const std::string_view content(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  return store_attachment(folder, page, *name, content);
}

CommandReply wiki_media_data_url_command(const CommandContext& context, const CommandArgs& args) {
  WIKI_ASSIGN_OR_RETURN(std::string page, args.text("page"));
  WIKI_ASSIGN_OR_RETURN(std::string path, args.text("path"));
  WIKI_ASSIGN_OR_RETURN(const WikiIndex* index, context.index());
  // The page goes in as the caller wrote it, because resolve_media_path applies page_arg itself.
  WIKI_ASSIGN_OR_RETURN(ResolvedMedia media, resolve_media_path(index->root(), page, path));
  // By the file the link leads to, which is what is read.
  const std::optional<std::string_view> mime = image_mime_type(media.file);
  if (!mime) return failure("unsupported image type: " + path);
  WikiResult<std::string> bytes = read_file_bytes(media.file);
  if (!bytes.ok()) return failure(bytes.error().message);
  // A PNG gives "data:image/png;base64," and then its bytes, with 4 characters for every 3 bytes.
  // The path beside it is the one before links were followed, so it can differ from the file read.
  return ipc_response(MediaDataUrl{
      std::move(media.path), "data:" + std::string(*mime) + ";base64," + base64_encode(*bytes)});
}

}  // namespace

std::vector<CommandEntry> media_command_entries() {
  return {
      {"wiki_attach_media", CommandRun::kTask, wiki_attach_media_command},
      {"wiki_attach_media_bytes", CommandRun::kTask, wiki_attach_media_bytes_command},
      {"wiki_media_data_url", CommandRun::kTask, wiki_media_data_url_command},
  };
}

}  // namespace wiki
