// The desktop application's entry point. Without arguments it starts the
// application; `call` and `serve` are the headless faces of the command
// channel.
#include <cstdio>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "desktop/faces/cli.h"
#include "desktop/faces/headless.h"
#include "desktop/modules/document_readers_module.h"
#include "desktop/runtime/desktop_main.h"
#include "desktop/runtime/process_stop.h"

// A command line that does not parse prints its error to stderr and exits with 2; help and version
// print to stdout and exit with 0. The call face returns its code through main, while serve and
// the desktop finish in end_process.
int main(int argc, char** argv) {
  // Comes before the mode is known, so every face starts with the readers registered.
  wiki::register_document_readers_module();
  // Keeps the program name, which the parsed arguments leave out.
  const std::vector<std::string> command_line(argv, argv + argc);
  std::vector<std::string_view> args(argv + 1, argv + argc);
  wiki::Result<wiki::CliMode, std::string> mode = wiki::parse_command_line(args);
  if (!mode.ok()) {
    std::fprintf(stderr, "%s\n", mode.error().c_str());
    return 2;
  }
  if (std::holds_alternative<wiki::HelpMode>(*mode)) {
    std::printf("%s\n", std::string(wiki::usage_text()).c_str());
    return 0;
  }
  if (std::holds_alternative<wiki::VersionMode>(*mode)) {
    std::printf("%s\n", wiki::version_text().c_str());
    return 0;
  }
  if (std::holds_alternative<wiki::CallMode>(*mode)) {
    return wiki::run_call_face(std::get<wiki::CallMode>(*mode));
  }
  if (std::holds_alternative<wiki::ServeMode>(*mode)) {
    wiki::end_process(wiki::run_serve_face(std::get<wiki::ServeMode>(*mode), command_line));
  }
  wiki::end_process(wiki::run_desktop(command_line));
}
