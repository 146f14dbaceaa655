/*
 * Builds spdlog loggers on one shared sink and formats their lines. install_logging empties the
 * registry, registers a logger for each known target and keeps the set-up in `installed`;
 * target_logger later uses that to make loggers for names first met at run time, such as GLib
 * domains. A logger's level is the stricter of its target's level and the set-up's floor. Desktop
 * use writes to stdout with no raised floor and forwards GLib's log, while headless use writes to
 * stderr from warn upwards.
 */
#include "desktop/runtime/logging.h"

#include <time.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <string>

#include <fmt/format.h>
#include <spdlog/sinks/stdout_sinks.h>
#include <spdlog/spdlog.h>

#include "runtime/glib_log_forward.h"
#include "wiki_engine/log_targets.h"
#include "wiki_engine/util/unicode.h"

namespace wiki {
namespace {

constexpr std::array<std::string_view, 3> kOwnTargets = {kDesktopLogTarget, kEngineLogTarget,
                                                         kCommandsLogTarget};

bool is_engine_target(std::string_view target) {
  return target == kEngineLogTarget || std::find(kEngineLogTargets.begin(), kEngineLogTargets.end(),
                                                 target) != kEngineLogTargets.end();
}

constexpr std::string_view kDim = "\x1b[2m";
constexpr std::string_view kReset = "\x1b[0m";

// Five wide, right-aligned, so that messages line up.
std::string_view level_text(spdlog::level::level_enum level) {
  switch (level) {
    case spdlog::level::trace:
      return "TRACE";
    case spdlog::level::debug:
      return "DEBUG";
    case spdlog::level::info:
      return " INFO";
    case spdlog::level::warn:
      return " WARN";
    // Critical messages come here too and are shown as ERROR.
    default:
      return "ERROR";
  }
}

std::string_view level_colour(spdlog::level::level_enum level) {
  switch (level) {
    case spdlog::level::trace:
      return "\x1b[35m";
    case spdlog::level::debug:
      return "\x1b[34m";
    case spdlog::level::info:
      return "\x1b[32m";
    case spdlog::level::warn:
      return "\x1b[33m";
    default:
      return "\x1b[31m";
  }
}

void append(spdlog::memory_buf_t& dest, std::string_view text) {
  dest.append(text.data(), text.data() + text.size());
}

// Writes time, level, target and message on one line. With colours on, each coloured part ends
// with a reset, so the message itself keeps the terminal's normal look.
class LineFormatter : public spdlog::formatter {
 public:
  explicit LineFormatter(bool colours) : colours_(colours) {}

  void format(const spdlog::details::log_msg& msg, spdlog::memory_buf_t& dest) override {
    using namespace std::chrono;
    const auto since_epoch = msg.time.time_since_epoch();
    const time_t seconds = duration_cast<std::chrono::seconds>(since_epoch).count();
    // The part below a whole second: 1500042 microseconds give 500042. The format pads to six
    // digits, so 42 is written as 000042.
    const auto micros = duration_cast<microseconds>(since_epoch).count() % 1000000;
    struct tm utc {};
    // Fills a local struct, unlike gmtime, whose shared buffer other threads could overwrite. The
    // result is UTC, hence the "Z".
    gmtime_r(&seconds, &utc);

    if (colours_) append(dest, kDim);
    // tm_year counts from 1900 and tm_mon from 0.
    fmt::format_to(std::back_inserter(dest), "{:04}-{:02}-{:02}T{:02}:{:02}:{:02}.{:06}Z",
                   utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min,
                   utc.tm_sec, micros);
    if (colours_) append(dest, kReset);
    append(dest, " ");
    if (colours_) append(dest, level_colour(msg.level));
    append(dest, level_text(msg.level));
    if (colours_) append(dest, kReset);
    append(dest, " ");
    if (colours_) append(dest, kDim);
    append(dest, std::string_view(msg.logger_name.data(), msg.logger_name.size()));
    append(dest, ":");
    if (colours_) append(dest, kReset);
    append(dest, " ");
    append(dest, std::string_view(msg.payload.data(), msg.payload.size()));
    append(dest, "\n");
  }

  // spdlog clones a formatter when it needs one for each of several sinks; the colour choice is
  // all there is to carry over.
  std::unique_ptr<spdlog::formatter> clone() const override {
    return std::make_unique<LineFormatter>(colours_);
  }

 private:
  bool colours_;
};

// The set-up later loggers are made on.
std::mutex setup_mu;
// Guarded by setup_mu. The sink is null until install_logging has stored a set-up.
LogSetup installed;

std::shared_ptr<spdlog::logger> make_logger(const LogSetup& setup, std::string_view target) {
  auto logger = std::make_shared<spdlog::logger>(std::string(target), setup.sink);
  // spdlog's levels rise with severity, so the larger is the stricter: debug with a floor of warn
  // gives warn, info with a floor of trace stays info.
  logger->set_level(std::max(log_level_for(target), setup.floor));
  // Warnings must reach the console before a crash can swallow them.
  logger->flush_on(spdlog::level::warn);
  return logger;
}

}  // namespace

// Targets outside the engine's and the commands' get info, including names first seen at run time.
spdlog::level::level_enum log_level_for(std::string_view target) {
  if (is_engine_target(target) || target == kCommandsLogTarget) return spdlog::level::debug;
  return spdlog::level::info;
}

// Unset or empty leaves colours on and "1" turns them off. A value that is not UTF-8 is treated as
// unset.
bool log_colours_wanted(const char* no_color) {
  if (no_color == nullptr || *no_color == '\0') return true;
  std::string_view value(no_color);
  return !is_utf8(value);
}

std::unique_ptr<spdlog::formatter> make_log_formatter(bool colours) {
  return std::make_unique<LineFormatter>(colours);
}

void install_logging(const LogSetup& setup) {
  try {
    setup.sink->set_formatter(make_log_formatter(setup.colours));
    // Loggers made on an earlier set-up would keep its sink.
    spdlog::drop_all();
    // drop_all has removed the default logger as well, so nothing should log through it until
    // set_default_logger below. Install logging before other threads start to log.
    std::shared_ptr<spdlog::logger> engine;
    for (std::string_view target : kOwnTargets) {
      auto logger = make_logger(setup, target);
      // Held back from register_logger because set_default_logger registers it.
      if (target == kEngineLogTarget) {
        engine = logger;
      } else {
        spdlog::register_logger(logger);
      }
    }
    // The engine looks its own targets up and falls back to the default
    // logger, so each must be registered here to be shown under its name.
    for (std::string_view target : kEngineLogTargets) {
      spdlog::register_logger(make_logger(setup, target));
    }
    // The default logger is registered under its own name.
    spdlog::set_default_logger(engine);
    // target_logger reads the set-up under the same lock.
    std::lock_guard lock(setup_mu);
    installed = setup;
  } catch (const spdlog::spdlog_ex&) {
    // Logging stays as it was.
  }
}

void init_desktop_logging() {
  // A plain sink is enough, since LineFormatter writes the colour codes itself. Whether stdout is
  // a terminal plays no part.
  install_logging({std::make_shared<spdlog::sinks::stdout_sink_mt>(),
                   log_colours_wanted(std::getenv("NO_COLOR")), spdlog::level::trace});
  forward_glib_log();
}

void init_headless_logging() {
  install_logging({std::make_shared<spdlog::sinks::stderr_sink_mt>(),
                   log_colours_wanted(std::getenv("NO_COLOR")), spdlog::level::warn});
}

// The first lookup avoids setup_mu for a name already registered. A new logger is made under the
// lock and registered, so the next call for that name finds it at once.
std::shared_ptr<spdlog::logger> target_logger(std::string_view target) {
  if (auto logger = spdlog::get(std::string(target))) return logger;
  std::lock_guard lock(setup_mu);
  // Before any set-up there is no sink to build on.
  if (installed.sink == nullptr) return spdlog::default_logger();
  // Another thread may have made it meanwhile.
  if (auto logger = spdlog::get(std::string(target))) return logger;
  auto logger = make_logger(installed, target);
  try {
    // Throws if the name was registered in the meantime by code that does not hold setup_mu.
    spdlog::register_logger(logger);
  } catch (const spdlog::spdlog_ex&) {
    return spdlog::default_logger();
  }
  return logger;
}

}  // namespace wiki
