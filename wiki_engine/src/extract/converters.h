// The two outside converters: `doc2md` (a program, or a Python module run
// by an interpreter) and Pandoc. Both are looked up afresh on every call,
// probed with "--version", and run by absolute path within the limits.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "extract/child_process.h"
#include "extract/document_format.h"
#include "wiki_engine/util/result.h"

namespace wiki {

struct Doc2mdCommand {
  std::filesystem::path program;  // absolute
  bool python_module = false;     // run as `program -m doc2md ...`

  // The arguments in front of the converter's own.
  std::vector<std::string> leading_args() const;
};

// Where the interpreter search begins: the running executable's folder.
// The working folder is never searched, so a `doc2md/.venv` planted in it
// cannot be run.
struct Doc2mdSearch {
  std::filesystem::path executable_dir;
  ProcessLimits limits;

  // The running executable's folder and the limits of the environment.
  static Doc2mdSearch for_this_process();
};

// The first candidate whose probe exits 0: DOC2MD_COMMAND (surrounding
// double quotes removed), `doc2md` on PATH, DOC2MD_PYTHON as a Python
// module, then `doc2md/.venv/bin/python` below the executable's folder or
// one of its five nearest ancestors.
std::optional<Doc2mdCommand> find_doc2md(const Doc2mdSearch& search);

// The command line of one conversion, without the program.
std::vector<std::string> doc2md_args(const Doc2mdCommand& command,
                                     const std::filesystem::path& source,
                                     const std::filesystem::path& output,
                                     const std::optional<std::filesystem::path>& media_dir);

// Runs doc2md; the result is the Markdown it wrote to `output`.
Result<std::string, std::string> extract_with_doc2md(
    const std::filesystem::path& source, const std::filesystem::path& output,
    const std::optional<std::filesystem::path>& media_dir, const Doc2mdSearch& search);

std::string read_doc2md_output(const std::filesystem::path& output, const std::string& error);

// `pandoc` on PATH answers "--version" with exit code 0.
bool pandoc_available(const ProcessLimits& limits);

// Pandoc's "-f" value for a format, or the refusal for a format it is not
// used for.
Result<std::string, std::string> pandoc_input_format(DocumentFormat format);

// The command line of one Pandoc conversion, without the program.
std::vector<std::string> pandoc_args(const std::string& input_format,
                                     const std::filesystem::path& source,
                                     const std::optional<std::filesystem::path>& media_dir);

// Runs Pandoc; the result is its standard output.
Result<std::string, std::string> extract_with_pandoc(
    const std::filesystem::path& source, DocumentFormat format,
    const std::optional<std::filesystem::path>& media_dir, const ProcessLimits& limits);

}  // namespace wiki
