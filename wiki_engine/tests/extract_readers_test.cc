// The built-in chain and the dispatch: Pandoc first, then our PDF, DOCX,
// text and e-mail readers, then a plain read; once with Pandoc on PATH and
// once with it hidden. Hostile documents end with a clear error.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "extract/docx_reader.h"
#include "extract/extract_document.h"
#include "extract/pdf_reader.h"
#include "support/document_fixtures.h"
#include "support/scratch_dir.h"

namespace wiki {
namespace {

namespace fs = std::filesystem;
using testing::ScopedEnv;
using testing::ScratchDir;

// Title and author come before the body, and a blank line separates the paragraphs. The nested
// paragraph splits the one around it in three: the text before it, its own, and the text after it.
const char* kDocxText =
    "# Extracted from Word Document\n\n**Title:** Quarterly notes\n\n**Author:** Ada\n\n"
    "Hello world\n\nCell one\n\nCell & two\n\nOuter before\n\nInner\n\nouter after\n";

// Calls the chain directly, without the doc2md step in front. PATH starts as the machine's own, so
// an installed Pandoc is visible until a test hides it.
class ChainTest : public ::testing::Test {
 protected:
  // Returns the path it wrote, so that a table row can create its own source file while the table
  // is being built.
  fs::path file(const std::string& name, const std::string& text) {
    testing::write_text(dir_.path() / name, text);
    return dir_.path() / name;
  }
  Result<ExtractedDocument, std::string> chain(const fs::path& source) {
    return extract_with_pandoc_or_native(source, dir_.path() / "media", {});
  }
  // The folder is not created, so no program can be found through PATH.
  void hide_pandoc() { path_.set((dir_.path() / "empty").c_str()); }

  ScratchDir dir_;
  ScopedEnv path_{"PATH", std::getenv("PATH")};
};

TEST_F(ChainTest, BuiltInReadersWithoutPandoc) {
  hide_pandoc();
  testing::write_docx(dir_.path() / "a.docx");
  testing::write_two_page_pdf(dir_.path() / "a.pdf");
  // Text and Markdown count as read by a built-in reader although they come back unchanged. HTML
  // has no such reader and reaches the plain read, which keeps the tags.
  const struct {
    fs::path source;
    ExtractionMethod method;
    std::string markdown;
  } cases[] = {
      {file("a.txt", "plain text\n"), ExtractionMethod::Native, "plain text\n"},
      {file("a.md", "# Head\n"), ExtractionMethod::Native, "# Head\n"},
      {file("a.html", "<p>raw</p>"), ExtractionMethod::PlainCopy, "<p>raw</p>"},
      {dir_.path() / "a.docx", ExtractionMethod::Native, kDocxText},
  };
  for (const auto& c : cases) {
    auto doc = chain(c.source);
    ASSERT_TRUE(doc.ok()) << c.source << ": " << doc.error();
    EXPECT_EQ(doc->method, c.method) << c.source;
    EXPECT_EQ(doc->markdown, c.markdown) << c.source;
  }
  auto pdf = chain(dir_.path() / "a.pdf");
  ASSERT_TRUE(pdf.ok()) << pdf.error();
  EXPECT_EQ(pdf->method, ExtractionMethod::Native);
  EXPECT_EQ(pdf->format, DocumentFormat::Pdf);
  // Only the start and the second page's text are compared, so the spacing between the pages is
  // not fixed here.
  EXPECT_TRUE(pdf->markdown.starts_with("# Extracted from PDF\n\nFirst page text"))
      << pdf->markdown;
  EXPECT_NE(pdf->markdown.find("Second page text"), std::string::npos);
}

TEST_F(ChainTest, FormatsWithoutAReaderFailAsAWhole) {
  hide_pandoc();
  // The content "x" is valid text, yet each of these is refused: the plain read at the end of the
  // chain does not take them, so nobody gets the raw bytes of a spreadsheet or an image as a note.
  for (const char* name : {"a.rtf", "a.doc", "a.xlsx", "a.csv", "a.epub", "a.png"}) {
    auto doc = chain(file(name, "x"));
    ASSERT_FALSE(doc.ok()) << name;
    EXPECT_EQ(doc.error(), "All extraction methods failed for: " + (dir_.path() / name).string());
  }
  // The byte E9 is é in Latin-1 but not valid UTF-8 on its own, so even a .txt file is refused
  // rather than passed on with broken text.
  auto latin = chain(file("latin.txt", "caf\xE9"));
  ASSERT_FALSE(latin.ok());
  EXPECT_TRUE(latin.error().starts_with("All extraction methods failed for: "));
}

TEST_F(ChainTest, PandocComesFirstAndFallsThrough) {
  if (!pandoc_available({})) GTEST_SKIP() << "pandoc is not installed";
  testing::write_docx(dir_.path() / "a.docx");
  testing::write_two_page_pdf(dir_.path() / "a.pdf");
  const struct {
    fs::path source;
    ExtractionMethod method;
  } cases[] = {
      {file("a.html", testing::sample_html_page()), ExtractionMethod::Pandoc},
      {dir_.path() / "a.docx", ExtractionMethod::Pandoc},
      // Debian's Pandoc reads neither PDF nor plain text: ours take over.
      {dir_.path() / "a.pdf", ExtractionMethod::Native},
      {file("a.txt", "text\n"), ExtractionMethod::Native},
      // E-mail never goes to Pandoc.
      {file("a.eml", testing::sample_multipart_mail()), ExtractionMethod::Native},
  };
  for (const auto& c : cases) {
    auto doc = chain(c.source);
    ASSERT_TRUE(doc.ok()) << c.source << ": " << doc.error();
    EXPECT_EQ(doc->method, c.method) << c.source;
  }
  auto docx = chain(dir_.path() / "a.docx");
  // Pandoc decides the layout of its own output, so only a phrase is looked for.
  EXPECT_NE(docx->markdown.find("Hello world"), std::string::npos) << docx->markdown;
}

TEST(PdfReaderTest, ObjectReaderRoadForTextlessPages) {
  ScratchDir dir;
  testing::write_textless_pdf(dir.path() / "lines.pdf");
  auto text = extract_pdf_native(dir.path() / "lines.pdf");
  ASSERT_TRUE(text.ok()) << text.error();
  // Each page gets its heading even without text. Page 1 shows its drawing operators run together
  // (move to 10 10, line to 100 100, stroke), and page 2 shows nothing.
  EXPECT_EQ(*text, "# Extracted from PDF\n\n\n## Page 1\n\n\n10 10 m100 100 lS\n\n## Page 2\n\n\n");
}

TEST(PdfReaderTest, GarbageAfterTheHeaderFails) {
  ScratchDir dir;
  std::string junk = "%PDF-1.7\n";
  // Gives the same junk on every run. As 251 is prime, each stretch of 251 bytes holds every value
  // from 0 to 250 once, starting 0, 138, 25; zero bytes are therefore included.
  for (int i = 0; i < 4000; ++i) junk.push_back(static_cast<char>((i * 7919) % 251));
  testing::write_text(dir.path() / "junk.pdf", junk);
  auto text = extract_pdf_native(dir.path() / "junk.pdf");
  EXPECT_FALSE(text.ok());
}

TEST(DocxReaderTest, ParagraphRules) {
  // Trimming applies to the whole paragraph and not to each run, which is why "a", " " and "b"
  // join to "a b". A paragraph that is empty after trimming is dropped. The w: prefix is not
  // declared in these snippets, so the reader must accept it without a namespace.
  const struct {
    const char* name;
    std::string xml;
    std::vector<std::string> paragraphs;
  } cases[] = {
      {"runs keep their spaces",
       "<w:p><w:r><w:t xml:space=\"preserve\">Hello </w:t></w:r><w:r><w:t>world</w:t></w:r></w:p>",
       {"Hello world"}},
      {"a space alone in a run",
       "<w:p><w:r><w:t>a</w:t></w:r><w:r><w:t> </w:t></w:r><w:r><w:t>b</w:t></w:r></w:p>",
       {"a b"}},
      {"whole paragraphs trimmed", "<w:p><w:r><w:t>  padded  </w:t></w:r></w:p>", {"padded"}},
      {"text outside paragraphs ignored",
       "<w:body>loose<w:p><w:r><w:t>in</w:t></w:r></w:p></w:body>",
       {"in"}},
      {"nested paragraph keeps the text after it",
       "<w:p><w:t>before</w:t><w:p><w:t>inner</w:t></w:p><w:t>after</w:t></w:p>",
       {"before", "inner", "after"}},
      {"entities and character references",
       "<w:p><w:t>a &lt; b &#233;</w:t></w:p>",
       {"a < b \xC3\xA9"}},
      {"empty paragraphs dropped", "<w:p/><w:p><w:t> </w:t></w:p>", {}},
  };
  for (const auto& c : cases) {
    auto got = docx_paragraphs("<w:document>" + c.xml + "</w:document>");
    ASSERT_TRUE(got.ok()) << c.name << ": " << got.error();
    EXPECT_EQ(*got, c.paragraphs) << c.name;
  }
}

TEST(DocxReaderTest, HostileAndBrokenArchives) {
  ScratchDir dir;
  const fs::path bomb = dir.path() / "bomb.docx";
  testing::write_zip_bomb_docx(bomb);
  const fs::path truncated = dir.path() / "truncated.docx";
  // The archive itself is well formed and only the XML inside breaks off in mid-word, so the error
  // has to come from the parser.
  testing::write_zip(truncated, {{"word/document.xml", "<w:document><w:body><w:p><w:r><w:t>Hal"}});
  const fs::path plain_zip = dir.path() / "plain.docx";
  testing::write_zip(plain_zip, {{"readme.txt", "hello"}});
  const fs::path not_zip = dir.path() / "text.docx";
  testing::write_text(not_zip, "not a zip archive");
  // Each row fails at a different step: expanding the entry, parsing it, finding it, reading the
  // archive, opening the file. The start of the message tells which one, so only that part is
  // compared.
  const struct {
    fs::path source;
    std::string error_start;
  } cases[] = {
      {bomb,
       "Failed to read document.xml: entry word/document.xml expands more than 100 times its "
       "stored size"},
      {truncated, "XML parsing error: "},
      {plain_zip, "Failed to find word/document.xml: "},
      {not_zip, "Failed to read DOCX archive: "},
      {dir.path() / "missing.docx", "Failed to open DOCX file: No such file or directory"},
  };
  for (const auto& c : cases) {
    auto text = extract_docx_native(c.source);
    ASSERT_FALSE(text.ok()) << c.source;
    EXPECT_TRUE(text.error().starts_with(c.error_start)) << text.error();
  }
}

TEST(DocxReaderTest, MissingPropertiesGiveNoTitleLines) {
  ScratchDir dir;
  testing::write_zip(dir.path() / "a.docx",
                     {{"word/document.xml", "<w:document><w:p><w:t>x</w:t></w:p></w:document>"}});
  // The archive has no docProps/core.xml, which is not an error: the title and author lines are
  // simply left out.
  EXPECT_EQ(*extract_docx_native(dir.path() / "a.docx"), "# Extracted from Word Document\n\nx\n");
  testing::write_zip(dir.path() / "b.docx", {{"docProps/core.xml", "<dc:title></dc:title>"},
                                             {"word/document.xml", "<w:document/>"}});
  // A title element that is present but empty still gets its line, unlike a missing one. The
  // document has no paragraphs, so the final newline, which follows "x" above, here follows an
  // empty body.
  EXPECT_EQ(*extract_docx_native(dir.path() / "b.docx"),
            "# Extracted from Word Document\n\n**Title:** \n\n\n");
}

// Runs extract_document, which puts doc2md ahead of the chain. PATH holds only the scratch bin
// folder, so a Pandoc or doc2md installed on the machine is not found there; a test that needs
// doc2md calls install_doc2md first.
class DispatchTest : public ::testing::Test {
 protected:
  DispatchTest() {
    fs::create_directories(dir_.path() / "bin");
    search_.limits.time_limit = std::chrono::seconds(10);
  }
  // A doc2md on PATH that writes "from doc2md" and records each conversion.
  void install_doc2md() {
    const fs::path script = dir_.path() / "bin" / "doc2md";
    std::ofstream out(script);
    // The version probe exits before the log line, so converted.log lists conversions only. The
    // first argument is the source, because the direct form of the command puts it there.
    out << "#!/bin/sh\n[ \"$1\" = --version ] && exit 0\necho \"$1\" >> '"
        << (dir_.path() / "converted.log").string()
        << "'\nwhile [ $# -gt 0 ]; do [ \"$1\" = -o ] && printf 'from doc2md' > \"$2\"; shift; "
           "done\nexit 0\n";
    out.close();
    ::chmod(script.c_str(), 0755);
  }
  // The format follows from the extension in the name; the text need not be a real document of
  // that kind.
  Result<ExtractedDocument, std::string> extract(const std::string& name, const std::string& text) {
    testing::write_text(dir_.path() / name, text);
    return extract_document(dir_.path() / name, dir_.path() / "out" / "note.md",
                            dir_.path() / "media", search_);
  }
  ScratchDir dir_;
  ScopedEnv path_{"PATH", (dir_.path() / "bin").c_str()};
  ScopedEnv command_{"DOC2MD_COMMAND", nullptr};
  ScopedEnv python_{"DOC2MD_PYTHON", nullptr};
  Doc2mdSearch search_;
};

TEST_F(DispatchTest, UnsupportedNamesTheExtensionAsSpelled) {
  install_doc2md();
  for (const auto& [name, error] : std::vector<std::pair<std::string, std::string>>{
           {"page.mht", "Unsupported document format: .mht"},
           {"archive.TAR", "Unsupported document format: .TAR"},
           {"noext", "Unsupported document format: ."},
       }) {
    auto doc = extract(name, "x");
    ASSERT_FALSE(doc.ok()) << name;
    EXPECT_EQ(doc.error(), error);
  }
  // doc2md is installed here, so the missing log shows that an unsupported format is refused
  // before any converter is asked, and before the media folder is made.
  EXPECT_FALSE(fs::exists(dir_.path() / "converted.log"));
  EXPECT_FALSE(fs::exists(dir_.path() / "media"));
}

TEST_F(DispatchTest, Doc2mdFirstExceptForTextHtmlAndMail) {
  install_doc2md();
  auto pdf = extract("a.pdf", "%PDF-1.4\n");
  ASSERT_TRUE(pdf.ok()) << pdf.error();
  EXPECT_EQ(pdf->method, ExtractionMethod::Doc2md);
  EXPECT_EQ(pdf->format, DocumentFormat::Pdf);
  EXPECT_EQ(pdf->markdown, "from doc2md");

  // The results are dropped because only the log matters here. RTF is in the list too: it skips
  // doc2md like the text, HTML and mail files.
  for (const char* name : {"a.eml", "a.html", "a.txt", "a.rtf"}) (void)extract(name, "text");
  std::ifstream log(dir_.path() / "converted.log");
  std::string line, all;
  while (std::getline(log, line)) all += fs::path(line).filename().string() + " ";
  // The log has one source path per conversion, so a single name means that none of the four later
  // calls reached doc2md.
  EXPECT_EQ(all, "a.pdf ");
}

TEST_F(DispatchTest, MarkdownFallsToTheChainWithoutDoc2md) {
  // Neither doc2md nor Pandoc can be found through PATH in this test, so the built-in text reader
  // answers and returns the Markdown unchanged.
  auto md = extract("a.md", "# Notes\n");
  ASSERT_TRUE(md.ok()) << md.error();
  EXPECT_EQ(md->method, ExtractionMethod::Native);
  EXPECT_EQ(md->markdown, "# Notes\n");
}

}  // namespace
}  // namespace wiki
