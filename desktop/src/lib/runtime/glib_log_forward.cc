/*
 * Receives GLib's structured log messages and passes them to the spdlog logger named by their
 * domain.
 */
#include "runtime/glib_log_forward.h"

#include <glib.h>

#include <mutex>
#include <string>

#include <spdlog/spdlog.h>

#include "desktop/runtime/logging.h"

namespace wiki {
namespace {

// The flags are a bit set that can hold more than the level, so bits are tested, most severe
// first: a warning also marked fatal still gives warn.
spdlog::level::level_enum level_of(GLogLevelFlags flags) {
  if (flags & (G_LOG_LEVEL_ERROR | G_LOG_LEVEL_CRITICAL)) return spdlog::level::err;
  if (flags & G_LOG_LEVEL_WARNING) return spdlog::level::warn;
  if (flags & (G_LOG_LEVEL_MESSAGE | G_LOG_LEVEL_INFO)) return spdlog::level::info;
  return spdlog::level::debug;
}

GLogWriterOutput write_to_spdlog(GLogLevelFlags flags, const GLogField* fields, gsize n_fields,
                                 gpointer) {
  // Kept when the message names no domain.
  std::string target = "glib";
  std::string message;
  for (gsize i = 0; i < n_fields; ++i) {
    const std::string_view key = fields[i].key;
    // A length of -1 marks a null-terminated string, which the assignments below rely on.
    if (fields[i].length != -1) continue;  // binary fields carry no text
    const char* value = static_cast<const char*>(fields[i].value);
    if (key == "GLIB_DOMAIN") target = value;
    if (key == "MESSAGE") message = value;
  }
  // Passed as an argument, so braces in the message are not read as a format.
  target_logger(target)->log(level_of(flags), "{}", message);
  return G_LOG_WRITER_HANDLED;
}

}  // namespace

void forward_glib_log() {
  // GLib takes one writer per process.
  static std::once_flag once;
  std::call_once(once, [] { g_log_set_writer_func(write_to_spdlog, nullptr, nullptr); });
}

}  // namespace wiki
