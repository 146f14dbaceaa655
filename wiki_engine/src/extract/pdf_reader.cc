// qpdf 11: no PointerHolder in our use, so its transition warning is moot.
#define POINTERHOLDER_TRANSITION 4
#include "extract/pdf_reader.h"

#include <poppler/cpp/poppler-document.h>
#include <poppler/cpp/poppler-global.h>
#include <poppler/cpp/poppler-page.h>
#include <qpdf/Pipeline.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

#include <exception>
#include <memory>
#include <stdexcept>
#include <vector>

#include "extract/extract_log.h"
#include "wiki_engine/util/unicode.h"

namespace wiki {
namespace {

// A page's content beyond this is a decompression bomb, not text.
constexpr size_t kMaxPageContentBytes = size_t{256} << 20;
// A page that yields 10 printable characters or fewer gets its heading but no text.
constexpr size_t kMinPiecePrintables = 11;

// Keeps the printable ASCII of what passes, and stops the pipeline once too
// much has passed.
class PrintableSink : public Pipeline {
 public:
  // There is no next pipeline; the sink is the end of the chain and keeps the text itself.
  PrintableSink() : Pipeline("printable", nullptr) {}
  void write(unsigned char const* data, size_t len) override {
    // Counted before the filter below and summed over the calls, so unprintable bytes use up the
    // limit too.
    seen_ += len;
    if (seen_ > kMaxPageContentBytes) throw std::length_error("page content too large");
    for (size_t i = 0; i < len; ++i)
      if (data[i] >= 0x20 && data[i] <= 0x7E) text_.push_back(static_cast<char>(data[i]));
  }
  // Nothing is held back in write, so there is nothing to flush.
  void finish() override {}
  const std::string& text() const { return text_; }

 private:
  size_t seen_ = 0;
  std::string text_;
};

// Drops poppler's messages, which it would otherwise print to standard error.
void quiet_poppler(const std::string&, void*) {}

// The text extractor's whole text, pages joined by line feeds.
Result<std::string, std::string> whole_text(const std::filesystem::path& source) {
  poppler::set_debug_error_function(quiet_poppler, nullptr);
  std::unique_ptr<poppler::document> doc(poppler::document::load_from_file(source.string()));
  if (!doc) return failure(std::string("the document cannot be loaded"));
  // An encrypted document can load and still be locked, so this is checked apart from loading.
  if (doc->is_locked()) return failure(std::string("the document is encrypted"));
  std::string text;
  for (int i = 0; i < doc->pages(); ++i) {
    std::unique_ptr<poppler::page> page(doc->create_page(i));
    if (!page) continue;
    const poppler::byte_array bytes = page->text().to_utf8();
    // A page that cannot be created is skipped above and adds neither text nor a line feed.
    if (i > 0) text.push_back('\n');
    text.append(bytes.begin(), bytes.end());
  }
  return utf8_lossy(text);
}

// The content streams are not interpreted, so drawing operators stay in the result: "BT (Hi) Tj
// ET" comes out like that, not as "Hi". Line feeds within a stream are lost, as the sink keeps
// only printable ASCII.
Result<std::string, std::string> page_contents(const std::filesystem::path& source) {
  std::vector<std::string> pieces;
  try {
    QPDF pdf;
    pdf.setSuppressWarnings(true);
    pdf.processFile(source.c_str());
    std::vector<QPDFPageObjectHelper> pages = QPDFPageDocumentHelper(pdf).getAllPages();
    for (size_t i = 0; i < pages.size(); ++i) {
      pieces.push_back("\n## Page " + std::to_string(i + 1) + "\n\n");
      PrintableSink sink;
      // The inner try confines a failure to its page; the outer one is for a file that cannot be
      // opened or whose pages cannot be listed.
      try {
        pages[i].pipeContents(&sink);
      } catch (const std::exception&) {
        continue;  // an unreadable page keeps its heading only
      }
      if (sink.text().size() >= kMinPiecePrintables) pieces.push_back(sink.text());
    }
  } catch (const std::exception& e) {
    return failure(std::string("PDF object reader cannot load the PDF: ") + e.what());
  }
  // Each page adds at least its heading, so only a PDF without pages ends here.
  if (pieces.empty()) return failure(std::string("No text content extracted from PDF"));
  std::string joined;
  for (size_t i = 0; i < pieces.size(); ++i) {
    if (i) joined.push_back('\n');
    joined += pieces[i];
  }
  return "# Extracted from PDF\n\n" + joined + "\n";
}

}  // namespace

Result<std::string, std::string> extract_pdf_native(const std::filesystem::path& source) {
  extract_logger()->info("Extracting PDF with the built-in reader: {}",
                         utf8_lossy(source.string()));
  try {
    auto text = whole_text(source);
    // Blank text, as from scanned pages, also leads on to the object reader, but without a
    // warning, since the extractor did not fail.
    if (text.ok() && !trim_unicode(*text).empty()) return "# Extracted from PDF\n\n" + *text + "\n";
    if (!text.ok())
      extract_logger()->warn("PDF text extractor failed ({}); trying the object reader",
                             text.error());
  } catch (const std::exception& e) {
    extract_logger()->warn("PDF text extractor failed ({}); trying the object reader", e.what());
  }
  return page_contents(source);
}

}  // namespace wiki
