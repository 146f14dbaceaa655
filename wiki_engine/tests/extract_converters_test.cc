// The outside converters: where doc2md is looked for and in which order,
// the command lines, exit codes and standard error texts, the time limit;
// and Pandoc's command line. Fake converters are small shell scripts.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "extract/child_process.h"
#include "extract/converters.h"
#include "support/document_fixtures.h"
#include "support/scratch_dir.h"

namespace wiki {
namespace {

namespace fs = std::filesystem;
using testing::ScopedEnv;
using testing::ScratchDir;

// A program that answers "--version" (with -m doc2md in front for the
// interpreter form) with exit 0 and otherwise runs `body`. Each run appends
// its name to calls.log beside it; a conversion writes its arguments, one a
// line, to args.log.
void write_fake(const fs::path& path, const std::string& body, bool answers_version = true) {
  fs::create_directories(path.parent_path());
  const fs::path dir = path.parent_path();
  std::ofstream out(path);
  // The pattern looks at the end of all arguments joined together, so it matches both "--version"
  // and "-m doc2md --version". That branch exits before args.log is written, so a version probe
  // cannot overwrite the arguments of a conversion.
  out << "#!/bin/sh\n"
      << "echo \"$0\" >> '" << dir.string() << "/calls.log'\n"
      << "case \"$*\" in *--version) " << (answers_version ? "exit 0" : "exit 1") << ";; esac\n"
      << "for a in \"$@\"; do echo \"$a\"; done > '" << dir.string() << "/args.log'\n"
      << body << "\n";
  // Closed before anything runs the script: the text must be flushed, and Linux refuses to execute
  // a file that is still open for writing.
  out.close();
  ::chmod(path.c_str(), 0755);
}

// Writes "converted" to the file after "-o".
const char* kWritesOutput =
    "while [ $# -gt 0 ]; do if [ \"$1\" = -o ]; then printf 'converted\\n' > \"$2\"; fi; shift; "
    "done";

// A file that cannot be opened gives an empty string, so a missing log shows up as a failed
// comparison.
std::string read(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Cuts the lookup off from the machine: PATH holds only a scratch folder, both override variables
// are unset, and the executable's folder lies in the scratch tree as well. A test then adds just
// the converters it wants found.
class Doc2mdTest : public ::testing::Test {
 protected:
  Doc2mdTest()
      : path_("PATH", (dir_.path() / "bin").c_str()),
        command_("DOC2MD_COMMAND", nullptr),
        python_("DOC2MD_PYTHON", nullptr) {
    fs::create_directories(dir_.path() / "bin");
    search_.executable_dir = dir_.path() / "app" / "lib" / "bin";
    fs::create_directories(search_.executable_dir);
    search_.limits.time_limit = std::chrono::seconds(5);
    testing::write_text(source_, "%PDF-1.4\n");
  }
  fs::path at(const std::string& rel) const { return dir_.path() / rel; }

  // Has to stay the first member, since the variables and paths below are initialised from it in
  // declaration order. It is also destroyed last, after the environment has been restored.
  ScratchDir dir_;
  ScopedEnv path_, command_, python_;
  Doc2mdSearch search_;
  fs::path source_ = dir_.path() / "in" / "report.pdf";
  fs::path output_ = dir_.path() / "out" / "note.md";
};

// The candidates are all installed at the start and then ruled out step by step, so each check
// shows the chosen one winning over those that can still be found. With the last one removed, the
// lookup gives nothing.
TEST_F(Doc2mdTest, LookupOrder) {
  const fs::path spaced = at("my tools/doc2md");
  const fs::path failing = at("failing/doc2md");
  const fs::path on_path = at("bin/doc2md");
  const fs::path python = at("py/python3");
  // The executable's folder is app/lib/bin, and two folders up from it is app, which is where
  // doc2md/.venv is expected.
  const fs::path venv = at("app/doc2md/.venv/bin/python");
  write_fake(spaced, kWritesOutput);
  write_fake(failing, kWritesOutput, /*answers_version=*/false);
  write_fake(on_path, kWritesOutput);
  write_fake(python, kWritesOutput);
  write_fake(venv, kWritesOutput);

  auto found = [&] { return find_doc2md(search_); };
  // The quotes around the value are stripped, and the space inside the path does not split it into
  // a program and an argument.
  command_.set(("\"" + spaced.string() + "\"").c_str());
  ASSERT_TRUE(found());
  EXPECT_EQ(found()->program, spaced);
  EXPECT_FALSE(found()->python_module);

  // This one exits with 1 when asked for its version, so it is passed over and the search goes on
  // to PATH instead of stopping.
  command_.set(failing.c_str());
  ASSERT_TRUE(found());
  EXPECT_EQ(found()->program, on_path);

  command_.set(nullptr);
  fs::remove(on_path);
  python_.set(("\"" + python.string() + "\"").c_str());
  ASSERT_TRUE(found());
  EXPECT_EQ(found()->program, python);
  EXPECT_TRUE(found()->python_module);

  python_.set(nullptr);
  ASSERT_TRUE(found());  // two folders up from the executable's
  EXPECT_EQ(found()->program, venv);
  EXPECT_TRUE(found()->python_module);

  fs::remove(venv);
  EXPECT_FALSE(found());
}

TEST_F(Doc2mdTest, WorkingFolderIsNeverSearched) {
  // The same relative path is accepted below the app folder, so a search that also tried the
  // working folder would find this one.
  write_fake(at("cwd/doc2md/.venv/bin/python"), kWritesOutput);
  const fs::path old = fs::current_path();
  fs::current_path(at("cwd"));
  // The result is stored first, so that the working folder, which the whole process shares, is put
  // back before the check.
  const bool found = find_doc2md(search_).has_value();
  fs::current_path(old);
  EXPECT_FALSE(found);
}

TEST_F(Doc2mdTest, MissingConverterCreatesNothing) {
  // The fixture does not create the output folder, so its absence afterwards shows that the
  // converter is looked up before any folder is made.
  auto text = extract_with_doc2md(source_, output_, at("media"), search_);
  ASSERT_FALSE(text.ok());
  EXPECT_EQ(text.error(), "doc2md is not available");
  EXPECT_FALSE(fs::exists(output_.parent_path()));
  EXPECT_FALSE(fs::exists(at("media")));
}

TEST_F(Doc2mdTest, CommandLinesOfBothForms) {
  // The interpreter form puts "-m doc2md" ahead of the same arguments, and without a media folder
  // the --images-dir pair is left out altogether.
  const Doc2mdCommand python{"/usr/bin/python3", true};
  EXPECT_EQ(doc2md_args(python, "/s/a.pdf", "/o/a.md", fs::path("/m")),
            (std::vector<std::string>{"-m", "doc2md", "/s/a.pdf", "-o", "/o/a.md", "--images-dir",
                                      "/m"}));
  const Doc2mdCommand direct{"/usr/bin/doc2md", false};
  EXPECT_EQ(doc2md_args(direct, "/s/a.pdf", "/o/a.md", std::nullopt),
            (std::vector<std::string>{"/s/a.pdf", "-o", "/o/a.md"}));

  // The program sees exactly these arguments, spaces and all.
  write_fake(at("bin/doc2md"), kWritesOutput);
  const fs::path spaced_source = at("in/my report.pdf");
  testing::write_text(spaced_source, "%PDF-1.4\n");
  auto text = extract_with_doc2md(spaced_source, output_, at("media dir"), search_);
  ASSERT_TRUE(text.ok()) << text.error();
  EXPECT_EQ(*text, "converted\n");
  EXPECT_EQ(read(at("bin/args.log")), spaced_source.string() + "\n-o\n" + output_.string() +
                                          "\n--images-dir\n" + at("media dir").string() + "\n");
}

TEST_F(Doc2mdTest, FailuresAndTheirTexts) {
  // Standard error is trimmed before it goes into the message. PATH holds only the scratch folder,
  // which is why sleep is spelled with its full path.
  const struct {
    const char* name;
    std::string body;
    std::string error;
  } cases[] = {
      {"exit code with standard error", "printf '  bad input\\n' >&2; exit 2",
       "doc2md extraction failed: bad input"},
      {"exit 0 without an output file", "exit 0",
       "Failed to read doc2md output " + output_.string() +
           ": No such file or directory (os error 2)"},
      {"ended by a signal", "kill -9 $$", "doc2md extraction failed: ended by signal 9"},
      {"hangs past the limit", "/bin/sleep 30",
       "doc2md extraction failed: no answer within 1 s; stopped"},
  };
  // Has to agree with the "within 1 s" in the last expected text.
  search_.limits.time_limit = std::chrono::seconds(1);
  for (const auto& c : cases) {
    write_fake(at("bin/doc2md"), c.body);
    const auto start = std::chrono::steady_clock::now();
    auto text = extract_with_doc2md(source_, output_, std::nullopt, search_);
    ASSERT_FALSE(text.ok()) << c.name;
    EXPECT_EQ(text.error(), c.error) << c.name;
    // Well below the 30 seconds of the sleeping script, so passing means that it was stopped, with
    // room left for a slow machine.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20)) << c.name;
  }
}

TEST(ChildProcessTest, OutputIsBoundedAndChildrenAreStopped) {
  ProcessLimits limits;
  limits.max_output_bytes = 1000;
  // yes never ends by itself, so the run stops only because its output passes 1000 bytes.
  auto run = run_process("/bin/sh", {"-c", "yes"}, limits);
  ASSERT_TRUE(run.ok());
  EXPECT_EQ(run->end, ProcessEnd::OutputTooLarge);

  // A grandchild holding the pipes open does not outlive the time limit.
  limits.time_limit = std::chrono::milliseconds(500);
  const auto start = std::chrono::steady_clock::now();
  // The background sleep inherits the output pipes. A reader waiting for them to close would sit
  // there for 30 seconds even after the shell itself was gone.
  run = run_process("/bin/sh", {"-c", "sleep 30 & sleep 30"}, limits);
  ASSERT_TRUE(run.ok());
  EXPECT_EQ(run->end, ProcessEnd::TimedOut);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));

  // A program that cannot be started is an error result, not one of the ProcessEnd values.
  run = run_process("/nonexistent/program", {}, limits);
  EXPECT_FALSE(run.ok());
}

TEST(ChildProcessTest, ProgramsAreFoundOnAbsolutePathEntriesOnly) {
  ScratchDir dir;
  write_fake(dir.path() / "tool", "");
  const fs::path old = fs::current_path();
  fs::current_path(dir.path());
  // The tool lies in the working folder and "." is on PATH, so honouring relative entries would
  // find it.
  ScopedEnv path("PATH", (".:" + (dir.path() / "none").string()).c_str());
  EXPECT_FALSE(find_program("tool"));
  path.set(dir.path().c_str());
  EXPECT_EQ(find_program("tool"), dir.path() / "tool");
  // The file exists in the working folder, but a name with a folder part is not accepted.
  EXPECT_FALSE(find_program("./tool"));
  // Put back before the scratch folder, which is the working folder until here, is destroyed.
  fs::current_path(old);
}

TEST(PandocTest, InputFormatsAndCommandLine) {
  const struct {
    DocumentFormat format;
    std::string value;  // or the refusal
    bool ok;
  } cases[] = {
      {DocumentFormat::Pdf, "pdf", true},
      {DocumentFormat::Docx, "docx", true},
      {DocumentFormat::Doc, "doc", true},
      {DocumentFormat::Txt, "plain", true},
      {DocumentFormat::Markdown, "markdown", true},
      {DocumentFormat::Rtf, "rtf", true},
      {DocumentFormat::Html, "html", true},
      {DocumentFormat::Eml, "Pandoc extraction is not used for .eml files", false},
      {DocumentFormat::Xlsx, "Pandoc extraction is not used for Xlsx", false},
      {DocumentFormat::Image, "Pandoc extraction is not used for Image", false},
      {DocumentFormat::Unsupported, "Unsupported format: Unsupported", false},
  };
  for (const auto& c : cases) {
    auto value = pandoc_input_format(c.format);
    ASSERT_EQ(value.ok(), c.ok) << c.value;
    // One column serves both outcomes: the reader name given to Pandoc, or the text of the
    // refusal.
    EXPECT_EQ(c.ok ? *value : value.error(), c.value);
  }
  EXPECT_EQ(pandoc_args("pdf", "/s/a.pdf", fs::path("/m")),
            (std::vector<std::string>{"-f", "pdf", "-t", "markdown", "--wrap=none",
                                      "--extract-media=/m", "/s/a.pdf"}));
  // Index 5 comes after -f, plain, -t, markdown and --wrap=none. Without a media folder the option
  // is still passed and points at the current folder.
  EXPECT_EQ(pandoc_args("plain", "/s/a.txt", std::nullopt).at(5), "--extract-media=.");
}

TEST(PandocTest, RealPandocConvertsHtml) {
  if (!pandoc_available({})) GTEST_SKIP() << "pandoc is not installed";
  ScratchDir dir;
  testing::write_text(dir.path() / "page.html", testing::sample_html_page());
  auto text =
      extract_with_pandoc(dir.path() / "page.html", DocumentFormat::Html, dir.path() / "media", {});
  ASSERT_TRUE(text.ok()) << text.error();
  EXPECT_NE(text->find("First paragraph & more."), std::string::npos) << *text;
  // Debian's Pandoc has no PDF reader: the refusal is its own standard error.
  testing::write_two_page_pdf(dir.path() / "a.pdf");
  auto pdf = extract_with_pandoc(dir.path() / "a.pdf", DocumentFormat::Pdf, std::nullopt, {});
  ASSERT_FALSE(pdf.ok());
  EXPECT_TRUE(pdf.error().starts_with("Pandoc extraction failed: ")) << pdf.error();
}

}  // namespace
}  // namespace wiki
