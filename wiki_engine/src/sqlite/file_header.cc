/*
 * Reads a database file's header, by path or through an open connection, and judges it against the
 * file's size. Both readers fill the same 100 bytes and share one parser; the parser rejects
 * nothing, and leaves it to header_fault to say what is wrong.
 */
#include "sqlite/file_header.h"

#include <fcntl.h>
#include <unistd.h>

#include <sqlite3.h>

#include <array>
#include <cstring>

#include "wiki_engine/sqlite/connection.h"

namespace wiki {
namespace {

constexpr size_t kHeaderBytes = 100;
constexpr char kMagic[] = "SQLite format 3";  // with its terminating NUL: 16 bytes

// The header stores its numbers highest byte first: 00 00 10 00 is 4096.
uint32_t big_endian(const unsigned char* bytes) {
  return (uint32_t{bytes[0]} << 24) | (uint32_t{bytes[1]} << 16) | (uint32_t{bytes[2]} << 8) |
         uint32_t{bytes[3]};
}

FileHeader parse_header(const std::array<unsigned char, kHeaderBytes>& bytes) {
  FileHeader header;
  header.magic = std::memcmp(bytes.data(), kMagic, sizeof kMagic) == 0;
  uint32_t page_size = (uint32_t{bytes[16]} << 8) | bytes[17];
  // Two bytes cannot hold 65536, so the format writes that size as 1.
  if (page_size == 1) page_size = 65536;
  // A power of two shares no bit with the number below it: 4096 passes, 5000 leaves page_size at
  // 0.
  if (page_size >= 512 && (page_size & (page_size - 1)) == 0) header.page_size = page_size;
  header.change_counter = big_endian(&bytes[24]);
  header.pages = big_endian(&bytes[28]);
  header.valid_for = big_endian(&bytes[92]);
  return header;
}

}  // namespace

std::optional<FileHeader> read_file_header(const std::filesystem::path& path) {
  // A symbolic link as the last part of the path is refused, and so gives none.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return std::nullopt;
  std::array<unsigned char, kHeaderBytes> bytes{};
  const ssize_t got = ::pread(fd, bytes.data(), bytes.size(), 0);
  ::close(fd);
  if (got != static_cast<ssize_t>(bytes.size())) return std::nullopt;
  return parse_header(bytes);
}

std::optional<FileHeader> read_file_header(Connection& conn) {
  sqlite3_file* file = nullptr;
  if (sqlite3_file_control(conn.handle(), "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK ||
      file == nullptr || file->pMethods == nullptr) {
    return std::nullopt;
  }
  std::array<unsigned char, kHeaderBytes> bytes{};
  // A short read fills the rest with zeros and says so.
  if (file->pMethods->xRead(file, bytes.data(), static_cast<int>(bytes.size()), 0) != SQLITE_OK) {
    return std::nullopt;
  }
  return parse_header(bytes);
}

std::optional<HeaderFault> header_fault(const FileHeader& header, uint64_t size) {
  // This also keeps a page size of 0 from the division below.
  if (!header.magic || header.page_size == 0) return HeaderFault{"not a database", true};
  if (size % header.page_size != 0) return HeaderFault{"cut short", false};
  // The page count is to be trusted only while the change counter matches
  // the number it was written with.
  if (header.pages != 0 && header.change_counter == header.valid_for &&
      size < uint64_t{header.pages} * header.page_size) {
    // Catches a cut at a page boundary: 10 pages of 4096 need 40960 bytes, and 36864 divides
    // evenly but is too small. A larger file passes.
    return HeaderFault{"cut short", false};
  }
  return std::nullopt;
}

}  // namespace wiki
