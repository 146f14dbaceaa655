// Running the built executable from a test: to completion with its output
// captured, or in the background with its standard output readable.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace wiki::testing {

struct Finished {
  int exit_code = -1;  // -1 when it did not exit normally
  std::string out;
  std::string err;
};

// Runs `argv` (argv[0] is the program's path) and waits for it.
Finished run_to_end(const std::vector<std::string>& argv);

// A child whose standard output is a pipe; standard error is inherited.
// Ended with SIGTERM and reaped when the object goes. `program`, when
// given, is the file run, and argv[0] only the name it is called by.
class Background {
 public:
  explicit Background(const std::vector<std::string>& argv, const std::string& program = "");
  ~Background();
  Background(const Background&) = delete;
  Background& operator=(const Background&) = delete;

  // The next line of standard output without its line break; none at the
  // end of the output or when nothing came within `timeout`.
  std::optional<std::string> read_line(std::chrono::milliseconds timeout);
  // Sends SIGTERM and gives the exit code (-1 when not a normal exit).
  int stop();
  void send_signal(int signal);
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
  int out_fd_ = -1;
};

}  // namespace wiki::testing
