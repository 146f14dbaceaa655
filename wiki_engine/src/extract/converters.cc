/*
 * Finds and runs two external converters, doc2md and Pandoc, and turns each outcome into Markdown
 * text or a failure message. For doc2md, candidate names are resolved to programs and probed, and
 * the first that answers is run; it writes a file, which is then read back. For Pandoc, the format
 * is first mapped to an input name, the program is looked up on PATH, and its standard output is
 * the result. Probes run under the limits given by `for_probe`, conversions under the caller's own
 * limits.
 */
#include "extract/converters.h"

#include <unistd.h>

#include <set>

#include "extract/extract_log.h"
#include "wiki_engine/util/environment.h"
#include "wiki_engine/util/file_io.h"
#include "wiki_engine/util/unicode.h"

namespace wiki {
namespace {

constexpr int kAncestorFolders = 6;  // the folder itself and up to five parents

// Strips every double quote at either end, paired or not, and keeps inner ones: `""my tool"`
// becomes `my tool`. The second loop stops at `begin`, so a text made only of quotes gives an
// empty string.
std::string without_quotes(std::string text) {
  size_t begin = 0, end = text.size();
  while (begin < end && text[begin] == '"') ++begin;
  while (end > begin && text[end - 1] == '"') --end;
  return text.substr(begin, end - begin);
}

// An environment value as the search reads it: valid UTF-8, unset or
// invalid giving none. Not trimmed: only quotes are removed.
std::optional<std::string> env_value(const char* name) {
  const char* raw = std::getenv(name);
  if (raw == nullptr) return std::nullopt;
  std::string value(raw);
  if (!is_utf8(value)) return std::nullopt;
  return without_quotes(std::move(value));
}

// The leading arguments come first, so for a Python candidate this runs `-m doc2md --version`.
// That tests the module as well as the interpreter: a Python without doc2md installed fails here.
bool probe(const Doc2mdCommand& command, const ProcessLimits& limits) {
  std::vector<std::string> args = command.leading_args();
  args.push_back("--version");
  auto run = run_process(command.program, args, limits.for_probe());
  return run.ok() && run->succeeded();
}

// Takes an optional name so that an unset environment variable can be passed straight in and
// simply yields no command. The probe comes last because it needs the resolved program and the
// `python_module` choice.
std::optional<Doc2mdCommand> probed(const std::optional<std::string>& name, bool python_module,
                                    const ProcessLimits& limits) {
  if (!name) return std::nullopt;
  std::optional<std::filesystem::path> program = find_program(*name);
  if (!program) return std::nullopt;
  Doc2mdCommand command{*program, python_module};
  if (!probe(command, limits)) return std::nullopt;
  return command;
}

std::string path_text(const std::filesystem::path& p) { return utf8_lossy(p.string()); }

}  // namespace

std::vector<std::string> Doc2mdCommand::leading_args() const {
  if (python_module) return {"-m", "doc2md"};
  return {};
}

Doc2mdSearch Doc2mdSearch::for_this_process() {
  Doc2mdSearch search;
  search.limits = ProcessLimits::from_environment();
  std::error_code ec;
  // The link names the running executable itself, whatever the working folder is. If it cannot be
  // read, `executable_dir` stays empty and find_doc2md leaves out the folder search.
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec) search.executable_dir = exe.parent_path();
  return search;
}

std::optional<Doc2mdCommand> find_doc2md(const Doc2mdSearch& search) {
  if (auto c = probed(env_value("DOC2MD_COMMAND"), false, search.limits)) return c;
  if (auto c = probed(std::string("doc2md"), false, search.limits)) return c;
  if (auto c = probed(env_value("DOC2MD_PYTHON"), true, search.limits)) return c;
  if (search.executable_dir.empty()) return std::nullopt;
  std::filesystem::path base = search.executable_dir;
  std::set<std::filesystem::path> seen;
  // Climbs one folder per round. From /opt/app/bin it tries /opt/app/bin, /opt/app, /opt and /,
  // then stops early because the root is its own parent.
  for (int i = 0; i < kAncestorFolders; ++i) {
    if (seen.insert(base).second) {
      const std::filesystem::path python = base / "doc2md" / ".venv" / "bin" / "python";
      if (auto c = probed(python.string(), true, search.limits)) return c;
    }
    if (base == base.parent_path()) break;
    base = base.parent_path();
  }
  return std::nullopt;
}

std::vector<std::string> doc2md_args(const Doc2mdCommand& command,
                                     const std::filesystem::path& source,
                                     const std::filesystem::path& output,
                                     const std::optional<std::filesystem::path>& media_dir) {
  // `-m doc2md` has to stand before the converter's own arguments, since Python takes what follows
  // the module name as the module's. A module run with media thus reads `-m doc2md in.pdf -o
  // out.md --images-dir media`.
  std::vector<std::string> args = command.leading_args();
  args.push_back(path_text(source));
  args.push_back("-o");
  args.push_back(path_text(output));
  if (media_dir) {
    args.push_back("--images-dir");
    args.push_back(path_text(*media_dir));
  }
  return args;
}

std::string read_doc2md_output(const std::filesystem::path& output, const std::string& error) {
  return "Failed to read doc2md output " + path_text(output) + ": " + error;
}

Result<std::string, std::string> extract_with_doc2md(
    const std::filesystem::path& source, const std::filesystem::path& output,
    const std::optional<std::filesystem::path>& media_dir, const Doc2mdSearch& search) {
  // The search comes before any folder is made, so a machine without doc2md gets no empty output
  // or media folders.
  std::optional<Doc2mdCommand> command = find_doc2md(search);
  if (!command) return failure(std::string("doc2md is not available"));
  if (auto made = create_dirs(output.parent_path()); !made.ok())
    return failure("Failed to create output directory: " + made.error().message);
  if (media_dir) {
    if (auto made = create_dirs(*media_dir); !made.ok())
      return failure("Failed to create media directory: " + made.error().message);
  }
  extract_logger()->info("Extracting with doc2md from {} to {}", path_text(source),
                         path_text(output));
  auto run = run_process(command->program, doc2md_args(*command, source, output, media_dir),
                         search.limits);
  // Two different failures: the process could not be run at all, or it ran and did not end
  // successfully. `*run` may only be read after the first check.
  if (!run.ok()) return failure("Failed to execute doc2md: " + run.error());
  if (!run->succeeded())
    return failure("doc2md extraction failed: " + process_failure_text(*run, search.limits));
  // The text comes from the file, not from standard output, and only after a successful run. A run
  // that reports success but leaves no readable file still ends as a failure.
  auto text = read_text_file(output);
  if (!text.ok()) return failure(read_doc2md_output(output, text.error().message));
  return std::move(text).value();
}

// Answers for this moment only. extract_with_pandoc looks the program up again and has its own
// failure for a Pandoc that is gone by then.
bool pandoc_available(const ProcessLimits& limits) {
  std::optional<std::filesystem::path> pandoc = find_program("pandoc");
  if (!pandoc) return false;
  auto run = run_process(*pandoc, {"--version"}, limits.for_probe());
  return run.ok() && run->succeeded();
}

Result<std::string, std::string> pandoc_input_format(DocumentFormat format) {
  switch (format) {
    case DocumentFormat::Pdf:
      return std::string("pdf");
    case DocumentFormat::Docx:
      return std::string("docx");
    case DocumentFormat::Doc:
      return std::string("doc");
    case DocumentFormat::Txt:
      return std::string("plain");
    case DocumentFormat::Markdown:
      return std::string("markdown");
    case DocumentFormat::Rtf:
      return std::string("rtf");
    case DocumentFormat::Html:
      return std::string("html");
    case DocumentFormat::Eml:
      return failure(std::string("Pandoc extraction is not used for .eml files"));
    case DocumentFormat::Unsupported:
      return failure("Unsupported format: " + std::string(document_format_text(format)));
    // Takes in the spreadsheet, presentation, CSV, EPUB, MHTML and image formats. The refusal
    // makes extract_with_pandoc return before it creates a folder or starts a process.
    default:
      return failure("Pandoc extraction is not used for " +
                     std::string(document_format_text(format)));
  }
}

std::vector<std::string> pandoc_args(const std::string& input_format,
                                     const std::filesystem::path& source,
                                     const std::optional<std::filesystem::path>& media_dir) {
  // `--wrap=none` keeps Pandoc from breaking paragraphs into short lines. Without a media folder,
  // extracted media goes below the working folder of the Pandoc process.
  return {"-f",
          input_format,
          "-t",
          "markdown",
          "--wrap=none",
          media_dir ? "--extract-media=" + path_text(*media_dir) : "--extract-media=.",
          path_text(source)};
}

Result<std::string, std::string> extract_with_pandoc(
    const std::filesystem::path& source, DocumentFormat format,
    const std::optional<std::filesystem::path>& media_dir, const ProcessLimits& limits) {
  WIKI_ASSIGN_OR_RETURN(std::string input_format, pandoc_input_format(format));
  extract_logger()->info("Extracting {} with Pandoc from: {}", document_format_text(format),
                         path_text(source));
  if (media_dir) {
    if (auto made = create_dirs(*media_dir); !made.ok())
      return failure("Failed to create media directory: " + made.error().message);
  }
  std::optional<std::filesystem::path> pandoc = find_program("pandoc");
  if (!pandoc) return failure(std::string("Failed to execute pandoc: pandoc not found on PATH"));
  auto run = run_process(*pandoc, pandoc_args(input_format, source, media_dir), limits);
  if (!run.ok()) return failure("Failed to execute pandoc: " + run.error());
  if (!run->succeeded()) {
    // After an ordinary exit with an error code, Pandoc's own error output explains the failure.
    // For any other ending the text is built from the way the process ended and the limits.
    const std::string why =
        run->end == ProcessEnd::Exited ? utf8_lossy(run->err) : process_failure_text(*run, limits);
    return failure("Pandoc extraction failed: " + why);
  }
  return utf8_lossy(run->out);
}

}  // namespace wiki
