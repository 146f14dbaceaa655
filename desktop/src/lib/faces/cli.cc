/*
 * Turns the command-line words into the mode the program is to run in, without starting anything.
 * The first word picks the mode, and the words after it are read by that mode's own loop. A bad
 * port has its own message; other mistakes return the usage text as the error.
 */
#include "desktop/faces/cli.h"

#include <charconv>
#include <cstddef>

#include "desktop/shell/app_config.h"

namespace wiki {
namespace {

Result<CliMode, std::string> usage_error() { return failure(std::string(usage_text())); }

Result<uint16_t, std::string> parse_port(std::string_view text) {
  unsigned value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars stops at the first character that is not a digit, so the end check is what rejects
  // "80x". 65535 passes, 65536 does not, and 0 is accepted.
  if (ec != std::errc() || end != text.data() + text.size() || value > 65535)
    return failure("invalid port: " + std::string(text));
  return static_cast<uint16_t>(value);
}

}  // namespace

std::string_view usage_text() {
  return "usage: diduraziv\n"
         "       diduraziv call [--root DIR] <command> [json-arguments]\n"
         "       diduraziv serve [--port N] [--root DIR]\n"
         "       diduraziv --help | --version";
}

std::string version_text() { return "diduraziv " + std::string(shell::kVersion); }

Result<CliMode, std::string> parse_command_line(std::span<const std::string_view> args) {
  // The program's own name must already be removed from args, or this case would never be reached.
  if (args.empty()) return CliMode(WindowMode{});
  std::string_view mode = args[0];
  args = args.subspan(1);
  if (args.empty() && (mode == "--help" || mode == "-h")) return CliMode(HelpMode{});
  if (args.empty() && mode == "--version") return CliMode(VersionMode{});

  if (mode == "call") {
    CallMode call;
    std::size_t i = 0;
    // Each option takes a value, hence the step of two. With `--root /w list {}` i stops at 2, on
    // the command.
    for (; i < args.size() && args[i].starts_with("--"); i += 2) {
      if (args[i] != "--root" || i + 1 >= args.size()) return usage_error();
      call.root = std::string(args[i + 1]);
    }
    if (i >= args.size() || args.size() - i > 2) return usage_error();
    call.command = std::string(args[i]);
    if (i + 1 < args.size()) call.arguments = std::string(args[i + 1]);
    return CliMode(std::move(call));
  }

  if (mode == "serve") {
    ServeMode serve;
    for (std::size_t i = 0; i < args.size(); i += 2) {
      if (i + 1 >= args.size()) return usage_error();
      if (args[i] == "--root") {
        serve.root = std::string(args[i + 1]);
      } else if (args[i] == "--port") {
        WIKI_ASSIGN_OR_RETURN(serve.port, parse_port(args[i + 1]));
      } else {
        return usage_error();
      }
    }
    return CliMode(std::move(serve));
  }

  return usage_error();
}

}  // namespace wiki
