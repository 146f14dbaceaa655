/*
 * Stores each uploaded file in a folder of its own below the wiki's index folder, and removes that
 * folder again. Saving returns the file's path, and discarding takes that path back together with
 * the same root. Because the folder is unique, uploads with equal names do not collide.
 */
#include "desktop/serve_parts/upload_area.h"

#include <stdlib.h>

#include <cerrno>
#include <fstream>
#include <system_error>

#include "wiki_engine/import/import_source.h"

namespace wiki {
namespace {

namespace fs = std::filesystem;

fs::path upload_folder(const fs::path& root) { return root / ".index" / kUploadFolder; }

// The last part of the name the browser gave, so that no name reaches
// outside its folder.
std::string file_name_of(std::string_view name) {
  // Both separators count: "C:\docs\a.pdf" gives "a.pdf", and a name ending in a separator gives
  // an empty one, which save_upload refuses.
  const std::size_t cut = name.find_last_of("/\\");
  if (cut != std::string_view::npos) name.remove_prefix(cut + 1);
  if (name == "." || name == "..") return {};
  return std::string(name);
}

}  // namespace

Result<std::string, std::string> save_upload(const fs::path& root, std::string_view name,
                                             std::string_view bytes) {
  const std::string file_name = file_name_of(name);
  if (file_name.empty()) return failure(std::string("upload needs a file name"));
  const fs::path folder = upload_folder(root);
  std::error_code ec;
  fs::create_directories(folder, ec);
  // Applied on every upload, so a folder that already existed with wider permissions is narrowed
  // too.
  if (!ec) fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace, ec);
  if (ec) return failure("upload failed: " + ec.message());
  // mkdtemp makes the folder 0700 under a name no other upload has.
  std::string own = (folder / "XXXXXX").string();
  if (mkdtemp(own.data()) == nullptr) {
    return failure("upload failed: " + std::generic_category().message(errno));
  }
  const fs::path file = fs::path(own) / file_name;
  std::ofstream out(file, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  // Checked after close, because buffered bytes may fail to be written only then. A failed open
  // shows up here as well.
  if (!out) {
    fs::remove_all(own, ec);
    return failure("upload failed: could not write " + file.string());
  }
  return file.string();
}

Result<void, std::string> discard_upload(const fs::path& root, std::string_view path) {
  // Normalising resolves ".." before the test, so the folder to be removed must sit directly in
  // the upload folder.
  const fs::path own = fs::path(path).lexically_normal().parent_path();
  if (own.parent_path() != upload_folder(root).lexically_normal() || own.filename().empty()) {
    return failure("not an upload: " + std::string(path));
  }
  std::error_code ec;
  // A folder that is already gone is no error, so discarding twice succeeds.
  fs::remove_all(own, ec);
  if (ec) return failure("discarding the upload failed: " + ec.message());
  return {};
}

}  // namespace wiki
