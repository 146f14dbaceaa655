// Running a converter as a child process: by absolute path with an argument
// vector (never a shell), standard input closed, standard output and error
// captured, within a time limit and an output bound. The child leads a
// process group of its own, so a limit ends the programs it started too.
#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "wiki_engine/extract/child_processes.h"
#include "wiki_engine/util/result.h"

namespace wiki {

struct ProcessLimits {
  std::chrono::milliseconds time_limit{std::chrono::seconds(300)};
  // A "--version" probe answers at once or not at all.
  std::chrono::milliseconds probe_time_limit{std::chrono::seconds(10)};
  size_t max_output_bytes = size_t{256} << 20;  // each of stdout and stderr

  // The same limits with the probe's time limit, for a probe run.
  ProcessLimits for_probe() const;
  // The defaults, each time limit replaced by DIDURAZIV_CONVERTER_TIMEOUT_MS
  // or DIDURAZIV_PROBE_TIMEOUT_MS when that holds a positive number of
  // milliseconds.
  static ProcessLimits from_environment();
};

enum class ProcessEnd {
  Exited,         // `exit_code` holds the status
  Signaled,       // ended by a signal it did not handle
  TimedOut,       // killed when the time limit passed
  OutputTooLarge  // killed when a stream passed its bound
};

struct ProcessOutcome {
  ProcessEnd end = ProcessEnd::Exited;
  int exit_code = 0;
  int signal = 0;
  std::string out;
  std::string err;

  bool succeeded() const { return end == ProcessEnd::Exited && exit_code == 0; }
};

// Starts `program` (absolute) with `args` and waits for it within the
// limits. The failure is the start's error text (also once
// end_child_processes has run, "the application is closing"); every way the child ends is an
// outcome.
Result<ProcessOutcome, std::string> run_process(const std::filesystem::path& program,
                                                const std::vector<std::string>& args,
                                                const ProcessLimits& limits);

// Why a run that started did not succeed, for a converter's message: the
// trimmed standard error after a non-zero exit, else what ended it.
std::string process_failure_text(const ProcessOutcome& outcome, const ProcessLimits& limits);

// The executable file `name` names: itself when it holds a "/" and is
// absolute, else the first match in the absolute folders of PATH. Relative
// PATH entries are skipped, so nothing is run from the working folder by
// accident.
std::optional<std::filesystem::path> find_program(const std::string& name);

}  // namespace wiki
