// The desktop application's entry point. Without arguments it will open the
// window; `call` and `serve` are the headless faces of the command channel.
#include <cstdio>
#include <string_view>
#include <variant>
#include <vector>

#include "desktop/cli.h"
#include "desktop/headless.h"

namespace {

struct RunMode {
  int operator()(const wiki::WindowMode&) const { return 0; }
  int operator()(const wiki::CallMode& mode) const { return wiki::run_call_face(mode); }
  int operator()(const wiki::ServeMode& mode) const { return wiki::run_serve_face(mode); }
};

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string_view> args(argv + 1, argv + argc);
  wiki::Result<wiki::CliMode, std::string> mode = wiki::parse_command_line(args);
  if (!mode.ok()) {
    std::fprintf(stderr, "%s\n", mode.error().c_str());
    return 2;
  }
  return std::visit(RunMode{}, *mode);
}
