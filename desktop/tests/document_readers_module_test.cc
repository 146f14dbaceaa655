// The PDF and DOCX readers are mapped only when such a document is read: a
// call maps none of their libraries, an import through `call` loads the
// module beside the executable and reads with it, and a module that cannot
// be loaded makes the import fail with the module's name, never a crash.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "support/document_fixtures.h"
#include "support/library_names.h"
#include "support/lone_executable.h"
#include "support/process.h"
#include "support/scratch_dir.h"
#include "wiki_engine/json/value.h"

namespace wiki {
namespace {

namespace fs = std::filesystem;
using testing::Finished;
using testing::ScopedEnv;
using testing::ScratchDir;

// The readers' libraries, by the start of their file names.
std::vector<std::string> reader_libraries_in(const std::string& text) {
  return testing::libraries_named_in(text, {"libpoppler", "libqpdf", "libzip", "libpugixml"});
}

const std::vector<std::string> kNone;
const std::vector<std::string> kAll = {"libpoppler", "libqpdf", "libzip", "libpugixml"};

// A scratch configuration, wiki root and documents, with Pandoc and doc2md
// out of reach so the built-in readers do the reading.
class DocumentReadersModule : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::write_two_page_pdf(sources_.path() / "report.pdf");
    testing::write_docx(sources_.path() / "notes.docx");
  }

  // `diduraziv call` of `exe` with the dynamic loader's listing of every
  // library it loads on standard error.
  Finished call(const std::string& exe, const std::vector<std::string>& command) const {
    std::vector<std::string> argv = {
        "/usr/bin/env", "LD_DEBUG=libs", exe,
        "call",         "--root",        (scratch_.path() / "wiki").string()};
    argv.insert(argv.end(), command.begin(), command.end());
    return testing::run_to_end(argv);
  }
  static std::string import_of(const fs::path& source) {
    return JsonValue{{"sourcePath", source.string()}}.dump();
  }

  ScratchDir scratch_;
  ScratchDir sources_;
  ScopedEnv config_dir_{"TAVO_NOTES_CONFIG_DIR", (scratch_.path() / "config").c_str()};
  ScopedEnv xdg_{"XDG_CONFIG_HOME", (scratch_.path() / "xdg").c_str()};
  ScopedEnv no_color_{"NO_COLOR", "1"};
  ScopedEnv path_{"PATH", "/nonexistent-bin"};
  ScopedEnv doc2md_{"DOC2MD_COMMAND", nullptr};
};

TEST_F(DocumentReadersModule, CallLoadsNoneOfTheReadersLibraries) {
  Finished r = call(DIDURAZIV_EXE, {"wiki_root"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  // The listing is there: the index's own library is in it.
  ASSERT_NE(r.err.find("libsqlite3"), std::string::npos) << r.err;
  EXPECT_EQ(reader_libraries_in(r.err), kNone) << r.err;
  EXPECT_EQ(r.err.find(DIDURAZIV_READERS_MODULE), std::string::npos) << r.err;
}

TEST_F(DocumentReadersModule, AnImportThroughCallLoadsThemAndReads) {
  struct Case {
    std::string document;
    std::string text;  // in the extracted page
  };
  const std::vector<Case> cases = {{"report.pdf", "Second page text"},
                                   {"notes.docx", "Hello world"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.document);
    Finished r = call(DIDURAZIV_EXE, {"wiki_import", import_of(sources_.path() / c.document)});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(r.err.find(DIDURAZIV_READERS_MODULE), std::string::npos) << r.err;
    EXPECT_EQ(reader_libraries_in(r.err), kAll) << r.err;
    const JsonValue reply = JsonValue::parse(r.out);
    ASSERT_TRUE(reply.contains("extracted_path")) << r.out;
    std::ifstream page(scratch_.path() / "wiki" / reply["extracted_path"].get<std::string>());
    const std::string markdown{std::istreambuf_iterator<char>(page), {}};
    EXPECT_NE(markdown.find(c.text), std::string::npos) << markdown;
  }
}

// The executable alone in a folder of its own, its readers module placed
// beside it case by case.
class BrokenDocumentReadersModule : public DocumentReadersModule {
 protected:
  const fs::path folder_ = scratch_.path() / "bin";
  const fs::path exe_ = testing::place_lone_executable(folder_);
  const fs::path module_ = folder_ / DIDURAZIV_READERS_MODULE;
};

TEST_F(BrokenDocumentReadersModule, FailsTheImportNamingTheFile) {
  const std::string cannot_load =
      "cannot load the document readers module " + module_.string() + ": ";
  struct Case {
    std::string what;
    std::function<void()> place;  // puts the module (or none) beside the executable
    std::string message;          // the start of standard error's last line
  };
  const std::vector<Case> cases = {
      {"missing", [] {}, cannot_load},
      {"not a library", [&] { std::ofstream(module_, std::ios::binary) << "no ELF file\n"; },
       cannot_load},
      {"a library without the entry",
       [&] {
         fs::copy_file(fs::path(DIDURAZIV_EXE).parent_path() / DIDURAZIV_WINDOW_MODULE, module_);
       },
       "the document readers module " + module_.string() +
           " has no entry diduraziv_document_readers"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(module_);
    c.place();
    // Nothing but the failed import: the wiki still answers.
    Finished r =
        testing::run_to_end({exe_.string(), "call", "--root", (scratch_.path() / "wiki").string(),
                             "wiki_import", import_of(sources_.path() / "report.pdf")});
    EXPECT_EQ(r.exit_code, 1) << r.err;
    std::string err = r.err;
    if (err.ends_with('\n')) err.pop_back();
    const std::string last =
        err.substr(err.rfind('\n') == std::string::npos ? 0 : err.rfind('\n') + 1);
    EXPECT_EQ(last.rfind(c.message, 0), 0u) << r.err;
    EXPECT_EQ(testing::run_to_end({exe_.string(), "call", "--root",
                                   (scratch_.path() / "wiki").string(), "wiki_root"})
                  .exit_code,
              0);
  }
}

}  // namespace
}  // namespace wiki
