/*
 * Runs the file helpers against real files in a temporary folder made anew for each test and held
 * in dir_. Files are set up and checked with the fixture's own small stream helpers, so a fault in
 * the code under test cannot hide itself. Failures are mostly compared as display text, and folder
 * listings show whether a write left a temporary file behind. Some tests change settings of the
 * whole process, such as the umask or the file-size limit, and must put them back before anything
 * else depends on them.
 */
#include "wiki_engine/util/file_io.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <algorithm>
#include <chrono>
#include <csignal>
#include <fstream>
#include <functional>
#include <future>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <poll.h>
#include <stdlib.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace wiki {
namespace {

namespace fs = std::filesystem;

class FileIo : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the chosen name over the six X characters, so it needs a writable buffer, and
    // the string holds the real path only after the call.
    std::string pattern = (fs::path(::testing::TempDir()) / "file_io_XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    // A test may leave a folder read-only; make it removable again.
    std::error_code ec;
    for (const auto& e : fs::recursive_directory_iterator(dir_, ec)) {
      // is_directory follows links, so the is_symlink check keeps chmod away from a folder that a
      // link points to.
      if (e.is_directory() && !e.is_symlink()) ::chmod(e.path().c_str(), 0755);
    }
    fs::remove_all(dir_, ec);
  }

  // The unnamed stream is closed at the end of the statement, so the bytes are readable from the
  // next line on. An existing file is cut to nothing first.
  static void put(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
  }
  // A missing file and an empty one both give an empty string, so a test that cares must check
  // existence separately.
  static std::string slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
  }
  static mode_t mode_of(const fs::path& path) {
    struct stat st;
    EXPECT_EQ(::stat(path.c_str(), &st), 0);
    // The mask drops the file-type bits and keeps the permission bits with setuid, setgid and
    // sticky.
    return st.st_mode & 07777;
  }
  // Sorted names in `folder`: shows any temporary file left behind.
  static std::vector<std::string> names_in(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }
  template <typename T>
  static std::string error_of(const WikiResult<T>& r) {
    return r.ok() ? "ok" : r.error().display();
  }

  fs::path dir_;
};

TEST_F(FileIo, ReadsWholeFilesAndTellsMissingApart) {
  // The length is given because the literal holds a NUL as its second byte and would otherwise end
  // there. The 0xFF and the CRLF show that nothing is decoded or translated.
  const std::string bytes("a\0b\xff\r\n", 6);
  put(dir_ / "a.md", bytes);
  fs::create_directory(dir_ / "folder.md");

  auto read = read_file_bytes(dir_ / "a.md");
  ASSERT_TRUE(read.ok());
  EXPECT_EQ(*read, bytes);
  auto maybe = read_file_if_exists(dir_ / "a.md");
  ASSERT_TRUE(maybe.ok());
  EXPECT_EQ(maybe->value_or("none"), bytes);

  const std::string missing = "io error: No such file or directory (os error 2)";
  EXPECT_EQ(error_of(read_file_bytes(dir_ / "gone.md")), missing);
  EXPECT_EQ(error_of(read_text_file(dir_ / "gone.md")), missing);
  // Two layers: the call succeeds, and the empty optional inside says that there was no file.
  auto absent = read_file_if_exists(dir_ / "gone.md");
  ASSERT_TRUE(absent.ok());
  EXPECT_FALSE(absent->has_value());
  auto absent_text = read_text_file_if_exists(dir_ / "gone.md");
  ASSERT_TRUE(absent_text.ok());
  EXPECT_FALSE(absent_text->has_value());

  // Only a missing file is "absent"; other failures stay errors.
  const std::string is_dir = "io error: Is a directory (os error 21)";
  EXPECT_EQ(error_of(read_file_bytes(dir_ / "folder.md")), is_dir);
  EXPECT_EQ(error_of(read_file_if_exists(dir_ / "folder.md")), is_dir);
  EXPECT_EQ(error_of(read_text_file_if_exists(dir_ / "folder.md")), is_dir);
  // A regular file in the middle of the path gives ENOTDIR, not ENOENT, so this is an error even
  // though nothing exists at that path.
  EXPECT_EQ(error_of(read_file_if_exists(dir_ / "a.md" / "b.md")),
            "io error: Not a directory (os error 20)");
}

TEST_F(FileIo, TextReadsRefuseInvalidUtf8) {
  // 0xC3 opens a two-byte sequence whose second byte is missing here. The byte reader still
  // returns it, as only the text readers check.
  put(dir_ / "bad.md", "caf\xc3");
  put(dir_ / "good.md", "caf\xc3\xa9\r\n");
  const std::string invalid = "io error: stream did not contain valid UTF-8";
  EXPECT_EQ(error_of(read_text_file(dir_ / "bad.md")), invalid);
  EXPECT_EQ(error_of(read_text_file_if_exists(dir_ / "bad.md")), invalid);
  EXPECT_EQ(read_file_bytes(dir_ / "bad.md").value(), "caf\xc3");

  auto good = read_text_file(dir_ / "good.md");
  ASSERT_TRUE(good.ok());
  EXPECT_EQ(*good, "caf\xc3\xa9\r\n");
}

// The content arrives through a temporary file, so the page's old mode has to be carried over.
// Mode 0444 succeeds as well, since replacing a file needs rights on its folder, not on the file.
// The longer old content would show a leftover tail if the page were overwritten in place.
TEST_F(FileIo, AtomicWriteReplacesContentAndKeepsMode) {
  for (mode_t mode : {0600, 0640, 0755, 0444}) {
    SCOPED_TRACE(mode);
    const fs::path page = dir_ / "page.md";
    put(page, "old content that is longer than the new one\n");
    ASSERT_EQ(::chmod(page.c_str(), mode), 0);

    ASSERT_TRUE(write_file_atomic(page, "new\n").ok());
    EXPECT_EQ(slurp(page), "new\n");
    EXPECT_EQ(mode_of(page), mode);
    EXPECT_EQ(names_in(dir_), std::vector<std::string>{"page.md"});
    fs::remove(page);
  }
}

TEST_F(FileIo, AtomicWriteCreatesNewFileAsAnOrdinaryCreateWould) {
  // The umask can only be read by setting it, so it is set and put back at once. With a mask of
  // 022 the expected mode is 0666 & ~022 = 0644.
  const mode_t mask = ::umask(022);
  ::umask(mask);
  const fs::path page = dir_ / "new.md";
  ASSERT_TRUE(write_file_atomic(page, "").ok());
  EXPECT_EQ(slurp(page), "");
  EXPECT_EQ(mode_of(page), 0666 & ~mask);

  const std::string big(200 * 1024, 'x');
  ASSERT_TRUE(write_file_atomic(page, big).ok());
  EXPECT_EQ(slurp(page), big);
  EXPECT_EQ(names_in(dir_), std::vector<std::string>{"new.md"});
}

TEST_F(FileIo, AtomicWriteGoesThroughALink) {
  fs::create_directory(dir_ / "real");
  put(dir_ / "real" / "page.md", "old\n");
  ::chmod((dir_ / "real" / "page.md").c_str(), 0600);
  // A relative link target is resolved from the link's own folder, not from the working directory.
  // The write has to find the real page first: a rename onto the link's path would put a regular
  // file in the link's place.
  fs::create_symlink("real/page.md", dir_ / "link.md");

  ASSERT_TRUE(write_file_atomic(dir_ / "link.md", "new\n").ok());
  EXPECT_TRUE(fs::is_symlink(dir_ / "link.md"));
  EXPECT_EQ(slurp(dir_ / "real" / "page.md"), "new\n");
  EXPECT_EQ(mode_of(dir_ / "real" / "page.md"), 0600u);
  EXPECT_EQ(names_in(dir_ / "real"), std::vector<std::string>{"page.md"});
}

TEST_F(FileIo, FailedAtomicWriteLeavesTargetAndNoTempFile) {
  fs::create_directory(dir_ / "sub.md");
  put(dir_ / "sub.md" / "inside.md", "keep\n");
  EXPECT_EQ(error_of(write_file_atomic(dir_ / "sub.md", "x")),
            "io error: Is a directory (os error 21)");
  EXPECT_EQ(slurp(dir_ / "sub.md" / "inside.md"), "keep\n");
  EXPECT_EQ(names_in(dir_), std::vector<std::string>{"sub.md"});

  EXPECT_EQ(error_of(write_file_atomic(dir_ / "nowhere" / "a.md", "x")),
            "io error: No such file or directory (os error 2)");

  // A write that fails halfway: the file-size limit stops it even for root.
  const fs::path page = dir_ / "page.md";
  put(page, "old\n");
  struct rlimit saved;
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  // Passing the limit raises SIGXFSZ, which by default ends the process. Ignored, it lets the
  // write return EFBIG (27) instead.
  auto previous_handler = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = saved;
  // Only the soft limit drops, because an ordinary process could not raise a lowered hard limit
  // again. The 65536 bytes written below pass 4096, so the write breaks off partway.
  small.rlim_cur = 4096;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  auto result = write_file_atomic(page, std::string(64 * 1024, 'x'));
  ::setrlimit(RLIMIT_FSIZE, &saved);
  // Limit and handler are restored before the checks, since they apply to the whole process, test
  // output and later tests included.
  std::signal(SIGXFSZ, previous_handler);
  EXPECT_EQ(error_of(result), "io error: File too large (os error 27)");
  EXPECT_EQ(slurp(page), "old\n");
  EXPECT_EQ(names_in(dir_), (std::vector<std::string>{"page.md", "sub.md"}));
}

// The page itself stays writable, but no new name can be created beside it. The write must then
// fail and not fall back to changing the page in place.
TEST_F(FileIo, AtomicWriteIntoReadOnlyFolderFails) {
  if (::geteuid() == 0) GTEST_SKIP() << "root ignores folder permissions";
  const fs::path page = dir_ / "page.md";
  put(page, "old\n");
  ASSERT_EQ(::chmod(dir_.c_str(), 0555), 0);
  EXPECT_EQ(error_of(write_file_atomic(page, "new\n")),
            "io error: Permission denied (os error 13)");
  EXPECT_EQ(slurp(page), "old\n");
  EXPECT_EQ(names_in(dir_), std::vector<std::string>{"page.md"});
}

// A plain rename would silently replace an existing file or an empty folder. A taken target is an
// ordinary outcome inside an ok result, while a missing source is an error.
TEST_F(FileIo, RenameNeverReplacesATarget) {
  put(dir_ / "a.md", "a\n");
  put(dir_ / "b.md", "b\n");
  auto refused = rename_no_replace(dir_ / "a.md", dir_ / "b.md");
  ASSERT_TRUE(refused.ok());
  EXPECT_EQ(*refused, RenameOutcome::TargetExists);
  EXPECT_EQ(slurp(dir_ / "a.md"), "a\n");
  EXPECT_EQ(slurp(dir_ / "b.md"), "b\n");

  auto moved = rename_no_replace(dir_ / "a.md", dir_ / "c.md");
  ASSERT_TRUE(moved.ok());
  EXPECT_EQ(*moved, RenameOutcome::Renamed);
  EXPECT_EQ(slurp(dir_ / "c.md"), "a\n");
  EXPECT_FALSE(fs::exists(dir_ / "a.md"));

  // Folders move too (a page's assets folder), and an existing empty
  // folder is still a target that is never replaced.
  fs::create_directories(dir_ / "a.assets");
  put(dir_ / "a.assets" / "img.png", "png");
  fs::create_directories(dir_ / "empty.assets");
  EXPECT_EQ(rename_no_replace(dir_ / "a.assets", dir_ / "empty.assets").value(),
            RenameOutcome::TargetExists);
  EXPECT_EQ(rename_no_replace(dir_ / "a.assets", dir_ / "c.assets").value(),
            RenameOutcome::Renamed);
  EXPECT_EQ(slurp(dir_ / "c.assets" / "img.png"), "png");

  EXPECT_EQ(error_of(rename_no_replace(dir_ / "gone.md", dir_ / "d.md")),
            "io error: No such file or directory (os error 2)");
}

TEST_F(FileIo, CreateDirsMakesEveryMissingFolder) {
  ASSERT_TRUE(create_dirs(dir_ / "a" / "b" / "c").ok());
  EXPECT_TRUE(fs::is_directory(dir_ / "a" / "b" / "c"));
  // Folders that already exist count as success, so callers need not check first.
  EXPECT_TRUE(create_dirs(dir_ / "a" / "b").ok());

  put(dir_ / "file", "x");
  auto blocked = create_dirs(dir_ / "file" / "sub");
  ASSERT_FALSE(blocked.ok());
  EXPECT_EQ(blocked.error().kind, WikiErrorKind::Io);
  // The message leaves out the "io error: " that display() puts in front elsewhere.
  EXPECT_EQ(blocked.error().message, "Not a directory (os error 20)");
}

// Opening a FIFO for reading normally blocks until a writer appears, so each read runs on its own
// thread with a ten-second limit. The failure is recorded without leaving the loop, and get()
// still collects the thread.
TEST_F(FileIo, ReadsOfAFifoFailInsteadOfWaitingForAWriter) {
  const fs::path fifo = dir_ / "pipe.md";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::function<std::string()> reads[] = {
      [&] { return error_of(read_file_bytes(fifo)); },
      [&] { return error_of(read_file_if_exists(fifo)); },
      [&] { return error_of(read_text_file(fifo)); },
      [&] { return error_of(read_text_file_if_exists(fifo)); },
  };
  for (const auto& read : reads) {
    auto result = std::async(std::launch::async, read);
    if (result.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
      // Opening the other end lets the stuck reader finish.
      ::close(::open(fifo.c_str(), O_WRONLY | O_NONBLOCK));
      ADD_FAILURE() << "the read waited for a writer";
    }
    EXPECT_EQ(result.get(), "io error: not a regular file");
  }
}

// Another process's start-up cleaning may meet a write's temporary file at
// any moment of its life, the moment it is created included: told of each
// new name at once, a cleaner tries every temporary file the writes make,
// and every write still goes through.
TEST_F(FileIo, AtomicWritesGoThroughACleanerThatTriesEachTemporaryFile) {
  const int watch = ::inotify_init1(IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  // The watch is in place before the thread and the first write start, so no new name is missed.
  ASSERT_GE(::inotify_add_watch(watch, dir_.c_str(), IN_CREATE), 0);
  // Becomes readable once the writes are done and wakes the cleaner from a poll that has no
  // timeout.
  const int stop = ::eventfd(0, EFD_CLOEXEC);
  ASSERT_GE(stop, 0);
  std::thread cleaner([&] {
    alignas(inotify_event) char events[4096];
    for (;;) {
      pollfd fds[] = {{watch, POLLIN, 0}, {stop, POLLIN, 0}};
      if (::poll(fds, 2, -1) < 0 || (fds[1].revents & POLLIN) != 0) return;
      const ssize_t n = ::read(watch, events, sizeof events);
      // One read may return several events of different lengths: a fixed header followed by len
      // bytes of padded name. A failed read gives -1 and skips the loop.
      for (ssize_t at = 0; at < n;) {
        const auto* event = reinterpret_cast<const inotify_event*>(events + at);
        if (event->len > 0 && is_atomic_write_temp_name(event->name)) {
          remove_abandoned_temp_file(dir_ / event->name);
        }
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
    }
  });
  const fs::path page = dir_ / "page.md";
  // Failures are gathered so that one lost write does not stop the others, and the final
  // comparison prints them all.
  std::vector<std::string> failures;
  for (int i = 0; i < 300; ++i) {
    auto written = write_file_atomic(page, "version " + std::to_string(i) + "\n");
    if (!written.ok()) failures.push_back(written.error().display());
  }
  // An eventfd takes its count as eight bytes, and any count above zero makes it readable.
  const uint64_t one = 1;
  ASSERT_EQ(::write(stop, &one, sizeof one), static_cast<ssize_t>(sizeof one));
  cleaner.join();
  ::close(stop);
  ::close(watch);
  EXPECT_EQ(failures, std::vector<std::string>{});
  EXPECT_EQ(slurp(page), "version 299\n");
  EXPECT_EQ(names_in(dir_), std::vector<std::string>{"page.md"});
}

}  // namespace
}  // namespace wiki
