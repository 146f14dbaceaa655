/*
 * Starts child programs with posix_spawn and collects what they print and how they exit. A run to
 * completion sends both output streams to temporary files and reads them after the child is
 * reaped; a background child writes to a pipe that is read line by line while it runs. Both build
 * their argument array and decode the wait status through the same helpers.
 */
#include "support/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

extern char** environ;

namespace wiki::testing {
namespace {

// The pointers borrow the strings of `argv`, which must outlive the result; the closing null is
// how the spawned program finds the end.
std::vector<char*> c_argv(const std::vector<std::string>& argv) {
  std::vector<char*> out;
  for (const std::string& a : argv) out.push_back(const_cast<char*>(a.c_str()));
  out.push_back(nullptr);
  return out;
}

// A child that exits with 3 gives 3; one ended by a signal gives -1.
int wait_exit(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The child wrote through a duplicate of this descriptor and so moved the shared offset; without
// the rewind, reading would start at the end.
std::string slurp(FILE* f) {
  std::string text;
  std::rewind(f);
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
  std::fclose(f);
  return text;
}

}  // namespace

Finished run_to_end(const std::vector<std::string>& argv) {
  // Files, unlike pipes, cannot fill up and block the child while the parent only waits.
  FILE* out = std::tmpfile();
  FILE* err = std::tmpfile();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fileno(out), STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, fileno(err), STDERR_FILENO);
  pid_t pid = -1;
  std::vector<char*> args = c_argv(argv);
  int rc = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  Finished finished;
  if (rc == 0) finished.exit_code = wait_exit(pid);
  finished.out = slurp(out);
  finished.err = slurp(err);
  return finished;
}

Background::Background(const std::vector<std::string>& argv, const std::string& program) {
  int fds[2];
  // Close-on-exec keeps both pipe ends out of the child, except for the copy made as its standard
  // output.
  if (pipe2(fds, O_CLOEXEC) != 0) return;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
  std::vector<char*> args = c_argv(argv);
  const char* file = program.empty() ? args[0] : program.c_str();
  if (posix_spawn(&pid_, file, &actions, nullptr, args.data(), environ) != 0) pid_ = -1;
  posix_spawn_file_actions_destroy(&actions);
  // While the parent held this write end, the reader would never see the end of output.
  close(fds[1]);
  out_fd_ = fds[0];
}

Background::~Background() {
  stop();
  if (out_fd_ >= 0) close(out_fd_);
}

std::optional<std::string> Background::read_line(std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  std::string line;
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    pollfd p{out_fd_, POLLIN, 0};
    // The deadline covers the whole line, so each byte waits only for the time left.
    if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0) return std::nullopt;
    char c;
    // Single bytes leave whatever follows the line break in the pipe for the next call.
    if (read(out_fd_, &c, 1) != 1) return std::nullopt;
    if (c == '\n') return line;
    line += c;
  }
}

void Background::send_signal(int signal) {
  if (pid_ >= 0) kill(pid_, signal);
}

int Background::stop() {
  if (pid_ < 0) return -1;
  kill(pid_, SIGTERM);
  int code = wait_exit(pid_);
  // Forgetting the reaped pid makes a later stop(), such as the destructor's, return -1 rather
  // than signal a number the system may have reused.
  pid_ = -1;
  return code;
}

}  // namespace wiki::testing
