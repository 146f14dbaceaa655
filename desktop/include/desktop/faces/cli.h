// The command line of `diduraziv`:
//   diduraziv                                            the window
//   diduraziv call [--root DIR] <command> [json-arguments]
//   diduraziv serve [--port N] [--root DIR]
//   diduraziv --help | -h | --version
// A command line that fits none of these fails with the usage text.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "wiki_engine/util/result.h"

namespace wiki {

struct WindowMode {};
struct HelpMode {};     // prints the usage text on standard output
struct VersionMode {};  // prints version_text() on standard output

struct CallMode {
  std::optional<std::string> root;
  std::string command;
  std::string arguments;  // empty when not given
};

struct ServeMode {
  std::optional<std::string> root;
  uint16_t port = 0;  // 0: any free port
};

using CliMode = std::variant<WindowMode, CallMode, ServeMode, HelpMode, VersionMode>;

// `args` without the program name.
Result<CliMode, std::string> parse_command_line(std::span<const std::string_view> args);

std::string_view usage_text();

// "diduraziv <version>", from the application's one version constant.
std::string version_text();

}  // namespace wiki
