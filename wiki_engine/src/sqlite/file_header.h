// The first 100 bytes of a database file, as far as the index needs them
// to tell a database from something else without opening it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace wiki {

class Connection;

struct FileHeader {
  bool magic = false;      // begins "SQLite format 3" and its NUL
  uint32_t page_size = 0;  // in bytes; 0 when the field is no valid size
  uint32_t change_counter = 0;
  uint32_t valid_for = 0;  // the change counter the page count was written with
  uint32_t pages = 0;      // the page count the header states
};

// One open, one read and one close; none when fewer than 100 bytes read.
// Only for a file no connection of this process has open: closing a
// descriptor of a file drops every lock the process holds on it, those
// SQLite holds included (POSIX record locks belong to the process).
std::optional<FileHeader> read_file_header(const std::filesystem::path& path);
// The same read through the file handle `conn` has open on its database.
std::optional<FileHeader> read_file_header(Connection& conn);

// What is wrong with a header and a file of `size` bytes, none when they
// agree. Hard faults (the magic, the page size) no writer ever leaves;
// the others ("cut short") a checkpoint of another connection may show
// for a moment while it writes, so `hard` says which was met.
struct HeaderFault {
  std::string reason;
  bool hard = false;
};
std::optional<HeaderFault> header_fault(const FileHeader& header, uint64_t size);

}  // namespace wiki
