// FileDescriptor: owns one open file descriptor and closes it unless
// release() took it back. read_rest: the whole-file read loop shared by the
// file readers. check_readable_file: the readers' refusal of what would
// never end (a FIFO, a device).
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "wiki_engine/wiki_error.h"

namespace wiki {

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;

  int get() const { return fd_; }
  int release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_;
};

// Reads `fd` to its end; `size_hint` (the file's size, when known) spares
// the buffer's regrowth. Io with the system's text on failure.
WikiResult<std::string> read_rest(int fd, size_t size_hint);

// Io "not a regular file" for anything but a file or a folder; the caller
// opened it with O_NONBLOCK, so that the open itself could not wait.
WikiResult<void> check_readable_file(const struct stat& st);

}  // namespace wiki
