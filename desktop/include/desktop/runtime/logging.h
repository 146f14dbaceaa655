// Process logging through spdlog: one logger per target, every logger
// writing through one sink and one line format, each with a fixed level.
//
// A line: "<UTC time>  <LEVEL> <target>: <message>", for instance
//   2026-12-15T03:59:28.123456Z  WARN diduraziv_desktop_lib: settings could not be loaded
// With colours, the level is coloured by its severity and the time and the
// target are dimmed.
#pragma once

#include <memory>
#include <string_view>

#include <spdlog/common.h>
#include <spdlog/formatter.h>

namespace spdlog {
class logger;
}

namespace wiki {

inline constexpr std::string_view kDesktopLogTarget = "diduraziv_desktop_lib";
inline constexpr std::string_view kEngineLogTarget = "wiki_engine";
inline constexpr std::string_view kCommandsLogTarget = "wiki_commands";

// The fixed filter: debug and above for the engine (its default target and
// its own targets) and the command library, info and above for every other
// target. Nothing in the environment or the
// settings changes it.
spdlog::level::level_enum log_level_for(std::string_view target);

// Colours unless NO_COLOR (given as its raw value, null when unset) holds a
// non-empty text; a value that is not valid UTF-8 keeps the colours.
bool log_colours_wanted(const char* no_color);

std::unique_ptr<spdlog::formatter> make_log_formatter(bool colours);

struct LogSetup {
  spdlog::sink_ptr sink;
  bool colours = true;
  // No target logs below this level, whatever the filter allows it.
  spdlog::level::level_enum floor = spdlog::level::trace;
};

// Gives every known target, the engine's own targets among them, its logger
// on `setup` and makes the engine's the default logger, which the engine
// logs through. A failure leaves logging
// as it was.
void install_logging(const LogSetup& setup);

// The application's logging: the filter above, to standard output, colours
// by NO_COLOR; GLib's messages are forwarded into it.
void init_desktop_logging();

// The headless faces: warnings and above to standard error, so that
// standard output carries nothing but their own output.
void init_headless_logging();

// The logger of `target`; one not yet known is made on the installed set-up.
std::shared_ptr<spdlog::logger> target_logger(std::string_view target);

}  // namespace wiki
