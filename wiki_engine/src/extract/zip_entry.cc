/*
 * Opens a ZIP archive read-only and reads single entries whole into memory. A read checks the
 * sizes the archive states against the limits before it allocates anything, then holds the data to
 * those sizes, so the limits also apply to what really comes out. libzip inflates ordinary
 * entries, while Zstandard ones are fetched raw and go through libzstd. One ZipArchive at a time
 * owns the archive handle, and a move passes it on.
 */
#include "extract/zip_entry.h"

#include <zip.h>
#include <zstd.h>

#include <utility>

namespace wiki {
namespace {

// Method 93: libzip 1.7 cannot inflate these itself, so the stored bytes
// are read raw and given to libzstd.
constexpr uint16_t kZstdMethod = 93;

// Copied into a string because libzip's text belongs to the archive.
std::string archive_error(zip_t* archive) { return zip_strerror(archive); }

// Closes the entry on each way out of ZipArchive::read.
struct ZipFile {
  zip_file_t* file = nullptr;
  ~ZipFile() {
    if (file) zip_fclose(file);
  }
};

// Reads exactly `size` bytes, and fails when the entry holds more.
Result<std::string, std::string> read_exactly(zip_t* archive, zip_file_t* file, uint64_t size,
                                              std::string_view name) {
  std::string bytes(size, '\0');
  uint64_t got = 0;
  // zip_fread may give fewer bytes than asked for, so it is called until all have come or the
  // entry ends.
  while (got < size) {
    const zip_int64_t n = zip_fread(file, bytes.data() + got, size - got);
    if (n < 0) return failure(std::string(zip_file_strerror(file)));
    if (n == 0) break;
    got += static_cast<uint64_t>(n);
  }
  if (got != size) return failure("entry " + std::string(name) + " is shorter than it says");
  // One more byte is asked for to find data beyond the stated size. With a size of 0 the loop
  // reads nothing and this is the only check.
  char extra;
  if (zip_fread(file, &extra, 1) > 0)
    return failure("entry " + std::string(name) + " is longer than it says");
  (void)archive;
  return bytes;
}

}  // namespace

Result<ZipArchive, std::string> ZipArchive::open(const std::filesystem::path& path) {
  int code = 0;
  zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY, &code);
  if (archive == nullptr) {
    // A failed open leaves no archive to ask, so the code is put into a temporary error object.
    // Its text is copied before the object is released.
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    std::string text = zip_error_strerror(&error);
    zip_error_fini(&error);
    return failure(std::move(text));
  }
  return ZipArchive(archive);
}

// The source is left null, so its destructor does not close the handle a second time.
ZipArchive::ZipArchive(ZipArchive&& other) noexcept
    : archive_(std::exchange(other.archive_, nullptr)) {}

ZipArchive::~ZipArchive() {
  // Closes the archive without writing anything back.
  if (archive_) zip_discard(archive_);
}

bool ZipArchive::has_entry(std::string_view name) const {
  return zip_name_locate(archive_, std::string(name).c_str(), 0) >= 0;
}

Result<std::string, std::string> ZipArchive::read(std::string_view name) const {
  const std::string entry(name);
  zip_stat_t st;
  zip_stat_init(&st);
  if (zip_stat(archive_, entry.c_str(), 0, &st) != 0) return failure(archive_error(archive_));
  // A size the archive does not state counts as 0, so read_exactly refuses such an entry if it
  // holds any data.
  const uint64_t size = (st.valid & ZIP_STAT_SIZE) ? st.size : 0;
  const uint64_t stored = (st.valid & ZIP_STAT_COMP_SIZE) ? st.comp_size : 0;
  if (size > kMaxZipEntryBytes) return failure("entry " + entry + " expands to more than 256 MiB");
  // Quotient and remainder are compared so that no product can overflow, and a stored size of 0 is
  // caught before the division. With 10 bytes stored, 1000 pass (quotient 100, remainder 0) and
  // 1001 are refused (remainder 1).
  if (size > 0 && (stored == 0 || size / stored > kMaxZipRatio ||
                   (size / stored == kMaxZipRatio && size % stored != 0)))
    return failure("entry " + entry + " expands more than 100 times its stored size");

  const bool zstd = (st.valid & ZIP_STAT_COMP_METHOD) && st.comp_method == kZstdMethod;
  ZipFile file;
  // The flag makes libzip hand out the stored bytes without inflating them.
  file.file = zip_fopen(archive_, entry.c_str(), zstd ? ZIP_FL_COMPRESSED : 0);
  if (file.file == nullptr) return failure(archive_error(archive_));
  if (!zstd) return read_exactly(archive_, file.file, size, entry);

  WIKI_ASSIGN_OR_RETURN(std::string packed, read_exactly(archive_, file.file, stored, entry));
  std::string bytes(size, '\0');
  // Writes at most the stated size: data that needs more room gives an error, and data that falls
  // short is caught by the comparison below.
  const size_t n = ZSTD_decompress(bytes.data(), bytes.size(), packed.data(), packed.size());
  if (ZSTD_isError(n)) return failure(std::string(ZSTD_getErrorName(n)));
  if (n != size) return failure("entry " + entry + " is shorter than it says");
  return bytes;
}

}  // namespace wiki
