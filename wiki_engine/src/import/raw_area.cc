/*
 * Hashes an import source, builds a stored name for it and moves or copies files into the raw
 * area. The two content hashes share hash_file_into, which feeds a file to the hasher in pieces; a
 * folder's hash also depends on the sorted list from sorted_entries. For a stored name, the
 * results of import_stamp and raw_safe_name are what place_raw_copy expects as its stamp and name,
 * and it tries numbered variants until a rename succeeds. Failures come back as text, with no
 * state kept between calls.
 */
#include "import/raw_area.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>
#include <vector>

#include "util/file_descriptor.h"
#include "wiki_engine/util/file_io.h"
#include "wiki_engine/util/hash.h"
#include "wiki_engine/util/unicode.h"

namespace wiki {
namespace {

namespace fs = std::filesystem;

// Bounds the search for a free name: the last one tried starts with "<stamp>_10000_", so the
// counter adds at most five digits.
constexpr int kMaxNameCounter = 10000;

// Characters that would break a link to the page or its anchors.
constexpr std::string_view kLinkBreaking = "\\[]|#^";

// A stored name is "<stamp>_<n>_<name>" with ".md" or "_media" after it,
// 29 bytes besides the name, and a file name holds at most 255.
constexpr size_t kMaxNameBytes = 200;
// Counted with the dot, so ".markdown" is 9 bytes and is kept; a longer ending is treated as part
// of the stem and cut with it.
constexpr size_t kMaxExtensionBytes = 16;

std::string error_text(const std::error_code& ec) { return os_error_text(ec.value()); }

// Adds only the file's bytes, not its name or length. On failure the hasher may already hold part
// of the file, so the caller must drop it.
Result<void, std::string> hash_file_into(const fs::path& file, ContentHasher& hasher) {
  FileDescriptor fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) return failure(os_error_text(errno));
  std::vector<char> buf(size_t{1} << 16);
  for (;;) {
    const ssize_t n = ::read(fd.get(), buf.data(), buf.size());
    // A signal can interrupt the read before any byte arrives; that is no failure of the file, so
    // the read is repeated.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return failure(os_error_text(errno));
    if (n == 0) return {};
    hasher.update(std::string_view(buf.data(), static_cast<size_t>(n)));
  }
}

// The entries below `folder` as relative paths in byte order, links left out.
Result<std::vector<std::pair<std::string, bool>>, std::string> sorted_entries(
    const fs::path& folder) {
  std::vector<std::pair<std::string, bool>> entries;  // (relative path, is folder)
  std::error_code ec;
  fs::recursive_directory_iterator it(folder, fs::directory_options::none, ec);
  if (ec) return failure(error_text(ec));
  for (; it != fs::recursive_directory_iterator(); it.increment(ec)) {
    if (ec) return failure(error_text(ec));
    // The status of the entry itself, not of what a link points to, so a link is neither folder
    // nor regular file and drops out below.
    const fs::file_status st = it->symlink_status(ec);
    if (ec) return failure(error_text(ec));
    if (fs::is_directory(st) || fs::is_regular_file(st))
      entries.emplace_back(fs::relative(it->path(), folder).string(), fs::is_directory(st));
  }
  // A failed increment turns the iterator into the end iterator, which ends the loop without
  // another pass; without this check a partial list would count as complete.
  if (ec) return failure(error_text(ec));
  // The order in which a file system lists entries is not fixed; sorting makes equal trees hash
  // equally.
  std::sort(entries.begin(), entries.end());
  return entries;
}

}  // namespace

// Two imports within one second get the same stamp; the counter in place_raw_copy keeps their
// names apart.
std::string import_stamp(std::time_t now) {
  std::tm local{};
  localtime_r(&now, &local);
  char text[32];
  const size_t n = std::strftime(text, sizeof text, "%Y%m%d_%H%M%S", &local);
  return std::string(text, n);
}

std::string raw_safe_name(std::string_view name) {
  const std::string text = utf8_lossy(name);
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    // U+0080 to U+009F are encoded as C2 80 to C2 9F. The text is valid UTF-8 by now, so the
    // second byte is at least 0x80 and only the upper end needs a test.
    const bool c1_control =
        c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) <= 0x9F;
    if (c == '\n' || c == '\t') {
      out += ' ';
    } else if (c < 0x20 || c == 0x7F || kLinkBreaking.find(text[i]) != std::string_view::npos) {
      out += '_';
    } else if (c1_control) {
      out += '_';
      // Skips the second byte, so the two-byte character becomes a single "_" and no stray
      // continuation byte is left.
      ++i;
    } else {
      out += text[i];
    }
  }
  if (out.size() <= kMaxNameBytes) return out;
  // Too long for a file name with the stamp and suffixes: the stem is cut
  // at a character boundary, a short extension kept.
  const size_t dot = out.rfind('.');
  const std::string extension =
      dot != std::string::npos && out.size() - dot <= kMaxExtensionBytes ? out.substr(dot) : "";
  // For 300 letters and ".pdf" the cut is at 200 - 4 = 196, giving 200 bytes in all. If byte 196
  // continues a multi-byte character, the cut moves back to that character's first byte. It always
  // lies before the extension, since the whole name is longer than 200 bytes.
  size_t cut = kMaxNameBytes - extension.size();
  while (cut > 0 && (static_cast<unsigned char>(out[cut]) & 0xC0) == 0x80) --cut;
  return out.substr(0, cut) + extension;
}

Result<std::string, std::string> file_content_hash(const fs::path& file) {
  ContentHasher hasher;
  WIKI_TRY(hash_file_into(file, hasher));
  return hasher.hex_digest();
}

// A file "a/b" holding "hello" adds "d", NUL, "a", NUL for its folder, then "f", NUL, "a/b", NUL,
// "5", NUL, "hello". Empty folders count too, and the folder's own name does not.
Result<std::string, std::string> folder_content_hash(const fs::path& folder) {
  WIKI_ASSIGN_OR_RETURN(auto entries, sorted_entries(folder));
  ContentHasher hasher;
  for (const auto& [rel, is_folder] : entries) {
    // Kind and NUL-ended path first, so no two trees hash alike by accident.
    hasher.update(is_folder ? std::string_view("d\0", 2) : std::string_view("f\0", 2));
    // The extra byte is the string's terminating NUL, which marks where the path ends.
    hasher.update(std::string_view(rel.c_str(), rel.size() + 1));
    if (!is_folder) {
      const fs::path file = folder / rel;
      std::error_code ec;
      const uintmax_t size = fs::file_size(file, ec);
      if (ec) return failure(error_text(ec));
      // The length goes ahead of the bytes, so file content that looks like another entry's header
      // cannot be taken for one.
      const std::string size_text = std::to_string(size) + '\0';
      hasher.update(size_text);
      WIKI_TRY(hash_file_into(file, hasher));
    }
  }
  return hasher.hex_digest();
}

Result<RawCopyName, std::string> place_raw_copy(const fs::path& staged, const fs::path& raw_dir,
                                                std::string_view stamp, std::string_view name) {
  // The first try has no number; the second is "<stamp>_2_<name>".
  for (int n = 1; n <= kMaxNameCounter; ++n) {
    std::string stored(stamp);
    stored += '_';
    if (n > 1) stored += std::to_string(n) + "_";
    stored += name;
    const fs::path copy = raw_dir / stored;
    std::error_code ec;
    // The link itself is looked at, so even a dangling link under the page or media name makes the
    // name count as taken.
    if (fs::exists(fs::symlink_status(raw_dir / (stored + ".md"), ec)) ||
        fs::exists(fs::symlink_status(raw_dir / (stored + "_media"), ec)))
      continue;
    auto moved = rename_no_replace(staged, copy);
    if (!moved.ok()) return failure(moved.error().message);
    // Another import may have taken the name since the loop began; the staged copy is still in
    // place and the next number is tried.
    if (*moved == RenameOutcome::TargetExists) continue;
    return RawCopyName{std::move(stored), copy};
  }
  return failure(std::string("no free name for the copy in the raw area"));
}

Result<void, std::string> copy_dir_recursive(const fs::path& source, const fs::path& target) {
  std::error_code ec;
  fs::create_directories(target, ec);
  if (ec) return failure(error_text(ec));
  // The listing is read in full before the first copy, so it can be sorted and is not affected by
  // files written meanwhile.
  std::vector<fs::directory_entry> entries;
  for (fs::directory_iterator it(source, ec); !ec && it != fs::directory_iterator();
       it.increment(ec))
    entries.push_back(*it);
  if (ec) return failure(error_text(ec));
  std::sort(entries.begin(), entries.end(),
            [](const auto& a, const auto& b) { return a.path().filename() < b.path().filename(); });
  for (const fs::directory_entry& entry : entries) {
    // Links, sockets and devices match neither branch below and are skipped without an error.
    const fs::file_status st = entry.symlink_status(ec);
    if (ec) return failure(error_text(ec));
    const fs::path to = target / entry.path().filename();
    if (fs::is_directory(st)) {
      WIKI_TRY(copy_dir_recursive(entry.path(), to));
    } else if (fs::is_regular_file(st)) {
      fs::copy_file(entry.path(), to, fs::copy_options::overwrite_existing, ec);
      if (ec) return failure(error_text(ec));
    }
  }
  return {};
}

}  // namespace wiki
