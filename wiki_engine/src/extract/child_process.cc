/*
 * Starts a program in its own process group, gathers its two output streams through pipes until
 * both close or a limit is passed, then watches for its exit, kills the group and reaps the
 * leader. Runs on different threads share one locked set of live groups, which the shutdown call
 * kills and closes to new starts. The remaining functions read limits from the environment, turn
 * an outcome into a message and look a program up in PATH.
 */
#include "extract/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <mutex>
#include <set>

#include "util/file_descriptor.h"
#include "wiki_engine/util/file_io.h"
#include "wiki_engine/util/unicode.h"

extern char** environ;

namespace wiki {
namespace {

using Clock = std::chrono::steady_clock;

struct Pipe {
  int read = -1;
  int write = -1;
};

bool open_pipe(Pipe& p) {
  int fds[2];
  // Close-on-exec keeps these ends out of children started by other threads, whose copy of a write
  // end would hold off the end of stream here. The dup2 copies made in the child do not carry the
  // flag.
  if (::pipe2(fds, O_CLOEXEC) != 0) return false;
  p.read = fds[0];
  p.write = fds[1];
  return true;
}

// Reads what is there without blocking; false at end of stream.
bool drain(int fd, std::string& into) {
  char buf[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n > 0) {
      into.append(buf, static_cast<size_t>(n));
      // A short read is taken to mean the pipe is empty for now; anything that arrives later is
      // reported by the next poll.
      if (static_cast<size_t>(n) < sizeof buf) return true;
      continue;
    }
    if (n < 0 && (errno == EINTR)) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
    return false;
  }
}

// The process groups of the children running now. A group is entered
// under the lock right after its leader starts and left before the leader
// is reaped, so its id is never one the system has given to another.
struct RunningGroups {
  std::mutex mu;
  std::set<pid_t> groups;
  bool ended = false;
};

RunningGroups& running_groups() {
  static RunningGroups* groups = new RunningGroups;  // used until the last thread ends
  return *groups;
}

std::optional<std::chrono::milliseconds> env_milliseconds(const char* name) {
  const char* raw = std::getenv(name);
  if (raw == nullptr) return std::nullopt;
  const std::string_view text(raw);
  long long ms = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), ms);
  // The whole value must be a positive number: "5000" is accepted, while "5s", "0" and an empty
  // value give nullopt, so the caller keeps its default.
  if (ec != std::errc() || end != text.data() + text.size() || ms <= 0) return std::nullopt;
  return std::chrono::milliseconds(ms);
}

int wait_child(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return status;
}

}  // namespace

Result<ProcessOutcome, std::string> run_process(const std::filesystem::path& program,
                                                const std::vector<std::string>& args,
                                                const ProcessLimits& limits) {
  Pipe out, err;
  if (!open_pipe(out)) return failure(os_error_text(errno));
  FileDescriptor out_read(out.read), out_write(out.write);
  if (!open_pipe(err)) return failure(os_error_text(errno));
  FileDescriptor err_read(err.read), err_write(err.write);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out.write, STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, err.write, STDERR_FILENO);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  // Group 0 makes the child's pid its group id as well, which is what lets kill(-pid) reach its
  // descendants in that group. The empty mask keeps the child from inheriting signals blocked in
  // the calling thread.
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK);
  posix_spawnattr_setpgroup(&attr, 0);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attr, &none);

  const std::string path = program.string();
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(path.c_str()));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  pid_t pid = -1;
  RunningGroups& running = running_groups();
  int started = 0;
  {
    // Held across the start, so that an ending application either sees the
    // new group or refuses it.
    std::lock_guard lock(running.mu);
    if (!running.ended) {
      started = ::posix_spawn(&pid, path.c_str(), &actions, &attr, argv.data(), environ);
      if (started == 0) running.groups.insert(pid);
    }
  }
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  // A pid still at -1 without an error code means the start was skipped because the shutdown flag
  // was set.
  if (pid < 0 && started == 0) return failure(std::string("the application is closing"));
  if (started != 0) return failure(os_error_text(started));
  ::close(out_write.release());
  ::close(err_write.release());
  ::fcntl(out_read.get(), F_SETFL, O_NONBLOCK);
  ::fcntl(err_read.get(), F_SETFL, O_NONBLOCK);

  ProcessOutcome outcome;
  // One deadline covers both reading the output and waiting for the exit.
  const Clock::time_point deadline = Clock::now() + limits.time_limit;
  std::array<bool, 2> open = {true, true};
  bool killed = false;
  // A stream ends only when every copy of its write end is closed, so a descendant that inherited
  // one keeps this loop going after the leader has exited.
  while ((open[0] || open[1]) && !killed) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) {
      outcome.end = ProcessEnd::TimedOut;
      killed = true;
      break;
    }
    // poll ignores a negative descriptor and leaves its revents at 0, so a finished stream is
    // skipped below.
    std::array<pollfd, 2> fds = {pollfd{open[0] ? out_read.get() : -1, POLLIN, 0},
                                 pollfd{open[1] ? err_read.get() : -1, POLLIN, 0}};
    const int ready = ::poll(fds.data(), fds.size(), static_cast<int>(std::min<long>(left, 1000)));
    if (ready < 0 && errno != EINTR) break;
    for (size_t i = 0; i < 2; ++i) {
      if (!open[i] || fds[i].revents == 0) continue;
      std::string& into = i == 0 ? outcome.out : outcome.err;
      open[i] = drain(fds[i].fd, into);
      if (into.size() > limits.max_output_bytes) {
        outcome.end = ProcessEnd::OutputTooLarge;
        killed = true;
      }
    }
  }
  // The streams are closed; the child itself still gets the time left.
  while (!killed) {
    siginfo_t info{};
    // WNOWAIT leaves the exited child unreaped, which keeps its pid reserved until the group has
    // been killed. With WNOHANG a child still running also returns 0, so the zeroed si_pid tells
    // the two cases apart.
    const int seen = ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT);
    if (seen == 0 && info.si_pid == pid) break;
    if (seen < 0 && errno != EINTR) break;
    if (Clock::now() >= deadline) {
      outcome.end = ProcessEnd::TimedOut;
      killed = true;
      break;
    }
    ::usleep(5000);
  }
  // The leader is not reaped yet, so its group id cannot have been reused:
  // whatever it left running goes with it.
  {
    // Removed before the reap and under the lock, so end_child_processes cannot signal an id that
    // has since been reused.
    std::lock_guard lock(running.mu);
    running.groups.erase(pid);
  }
  ::kill(-pid, SIGKILL);
  const int status = wait_child(pid);
  // The end reason is already set and the output read so far is kept; the status would mostly
  // reflect the kill above.
  if (killed) return outcome;
  if (WIFEXITED(status)) {
    outcome.end = ProcessEnd::Exited;
    outcome.exit_code = WEXITSTATUS(status);
  } else {
    outcome.end = ProcessEnd::Signaled;
    outcome.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  }
  return outcome;
}

ProcessLimits ProcessLimits::for_probe() const {
  // Works on a copy. Since process_failure_text reports time_limit, passing it the probe's limits
  // makes the message name the probe's time.
  ProcessLimits probe = *this;
  probe.time_limit = probe_time_limit;
  return probe;
}

ProcessLimits ProcessLimits::from_environment() {
  ProcessLimits limits;
  if (auto ms = env_milliseconds("DIDURAZIV_CONVERTER_TIMEOUT_MS")) limits.time_limit = *ms;
  if (auto ms = env_milliseconds("DIDURAZIV_PROBE_TIMEOUT_MS")) limits.probe_time_limit = *ms;
  return limits;
}

void end_child_processes() {
  RunningGroups& running = running_groups();
  std::lock_guard lock(running.mu);
  // Set under the same lock that guards starting, so no group can be added after the loop below
  // has run.
  running.ended = true;
  // Each run still reaps its own leader, which it then reports as ended by
  // a signal.
  for (pid_t group : running.groups) ::kill(-group, SIGKILL);
}

std::string process_failure_text(const ProcessOutcome& outcome, const ProcessLimits& limits) {
  switch (outcome.end) {
    case ProcessEnd::Exited:
      return std::string(trim_unicode(utf8_lossy(outcome.err)));
    case ProcessEnd::Signaled:
      return "ended by signal " + std::to_string(outcome.signal);
    case ProcessEnd::TimedOut: {
      const auto ms = limits.time_limit.count();
      // Whole seconds are shown as such: 300000 gives "300 s", 1500 gives "1500 ms".
      const std::string limit =
          ms % 1000 == 0 ? std::to_string(ms / 1000) + " s" : std::to_string(ms) + " ms";
      return "no answer within " + limit + "; stopped";
    }
    case ProcessEnd::OutputTooLarge:
      return "output larger than " + std::to_string(limits.max_output_bytes) + " bytes; stopped";
  }
  return {};
}

std::optional<std::filesystem::path> find_program(const std::string& name) {
  auto executable = [](const std::filesystem::path& p) {
    struct stat st;
    // Directories can pass the X_OK check too, so a regular file is required; stat follows
    // symbolic links.
    return ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(p.c_str(), X_OK) == 0;
  };
  if (name.empty()) return std::nullopt;
  if (name.find('/') != std::string::npos) {
    std::filesystem::path p(name);
    if (p.is_absolute() && executable(p)) return p;
    return std::nullopt;
  }
  const char* raw = std::getenv("PATH");
  const std::string path_list = raw ? raw : "";
  size_t start = 0;
  // With "/usr/bin:/bin" the entries start at 0 and 9, and start then becomes 14, past the length
  // of 13, which ends the loop. An empty entry makes an empty path, which is not absolute and is
  // skipped.
  while (start <= path_list.size()) {
    size_t end = path_list.find(':', start);
    if (end == std::string::npos) end = path_list.size();
    const std::filesystem::path dir(path_list.substr(start, end - start));
    if (dir.is_absolute() && executable(dir / name)) return dir / name;
    start = end + 1;
  }
  return std::nullopt;
}

}  // namespace wiki
