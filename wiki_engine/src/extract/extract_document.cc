/*
 * Chooses how a document becomes Markdown and falls back from one way to the next.
 * extract_document derives the format from the extension and tries doc2md where it applies;
 * otherwise, or after a failure, extract_with_pandoc_or_native tries Pandoc, a built-in reader and
 * a plain read. Each success returns at once with the method that produced it, and failed attempts
 * are logged before the next one.
 */
#include "extract/extract_document.h"

#include "extract/extract_log.h"
#include "extract/mail_reader.h"
#include "wiki_engine/extract/document_readers.h"
#include "wiki_engine/util/file_io.h"
#include "wiki_engine/util/unicode.h"

namespace wiki {
namespace {

std::string unsupported(const std::string& extension) {
  return "Unsupported document format: ." + extension;
}

// Relies on the order of the enum: Pdf to Image are the values 0 to 10, and Markdown, at 12, is
// named apart because Txt lies between. A format inserted before Image goes to doc2md without a
// change here.
bool goes_to_doc2md(DocumentFormat format) {
  return format <= DocumentFormat::Image || format == DocumentFormat::Markdown;
}

Result<std::string, std::string> read_text(const std::filesystem::path& source) {
  auto text = read_text_file(source);
  if (!text.ok()) return failure(text.error().message);
  return std::move(text).value();
}

// Only these formats ask for the registered readers, so text or e-mail can still be extracted when
// none are registered.
bool needs_document_readers(DocumentFormat format) {
  return format == DocumentFormat::Pdf || format == DocumentFormat::Docx;
}

// `readers` is set for the formats that need them.
std::optional<Result<std::string, std::string>> builtin_reader(DocumentFormat format,
                                                               const std::filesystem::path& source,
                                                               const DocumentReaders* readers) {
  // No value means that the format has no built-in reader, while a failure means that its reader
  // was tried. The PDF and DOCX cases use `readers` unchecked, so the caller must have loaded it.
  switch (format) {
    case DocumentFormat::Pdf:
      return readers->read_pdf(source);
    case DocumentFormat::Docx:
      return readers->read_docx(source);
    case DocumentFormat::Txt:
    case DocumentFormat::Markdown: {
      auto text = read_text(source);
      if (!text.ok()) return failure("Failed to read text file: " + text.error());
      return text;
    }
    case DocumentFormat::Eml:
      return extract_eml_native(source);
    default:
      return std::nullopt;
  }
}

}  // namespace

Result<ExtractedDocument, std::string> extract_with_pandoc_or_native(
    const std::filesystem::path& source, const std::optional<std::filesystem::path>& media_dir,
    const ProcessLimits& limits) {
  const std::string extension = file_extension(source);
  const DocumentFormat format = document_format_from_extension(extension);
  if (format == DocumentFormat::Unsupported) return failure(unsupported(extension));
  const std::string shown = utf8_lossy(source.string());
  auto log = extract_logger();
  log->info("Extracting document: {} (format: {})", shown, document_format_text(format));

  // The format is tested first, so no probe process is started for e-mail.
  if (format != DocumentFormat::Eml && pandoc_available(limits)) {
    // A format Pandoc is not used for fails here without a run. An .xlsx file then finds no
    // built-in reader and no plain read, and ends at the last failure below.
    auto text = extract_with_pandoc(source, format, media_dir, limits);
    if (text.ok()) {
      log->info("Successfully extracted with Pandoc");
      return ExtractedDocument{std::move(text).value(), ExtractionMethod::Pandoc, format};
    }
    log->warn("Pandoc extraction failed: {}", text.error());
  } else {
    log->info("Pandoc is not available; using the built-in readers");
  }

  const DocumentReaders* readers = nullptr;
  if (needs_document_readers(format)) {
    // Readers that cannot be loaded are a fault of the installation, not
    // of the document: said as such, not hidden behind "all methods failed".
    auto loaded = document_readers();
    if (!loaded.ok()) {
      log->error("{}", loaded.error());
      return failure(loaded.error());
    }
    readers = *loaded;
  }
  if (auto text = builtin_reader(format, source, readers)) {
    if (text->ok()) {
      log->info("Built-in extraction succeeded");
      return ExtractedDocument{std::move(*text).value(), ExtractionMethod::Native, format};
    }
    log->warn("Built-in extraction failed: {}", text->error());
  }

  // For text and Markdown this is a second try after the built-in reader failed, so a normal read
  // of them is reported as Native. HTML has no built-in reader and is read here for the first
  // time, tags included.
  if (format == DocumentFormat::Txt || format == DocumentFormat::Markdown ||
      format == DocumentFormat::Html) {
    auto text = read_text(source);
    if (text.ok()) {
      log->info("Read as plain text file");
      return ExtractedDocument{std::move(text).value(), ExtractionMethod::PlainCopy, format};
    }
    log->error("Failed to read file: {}", text.error());
  }
  return failure("All extraction methods failed for: " + shown);
}

Result<ExtractedDocument, std::string> extract_document(
    const std::filesystem::path& source, const std::filesystem::path& output,
    const std::optional<std::filesystem::path>& media_dir, const Doc2mdSearch& search) {
  const std::string extension = file_extension(source);
  const DocumentFormat format = document_format_from_extension(extension);
  if (goes_to_doc2md(format)) {
    auto text = extract_with_doc2md(source, output, media_dir, search);
    if (text.ok()) {
      extract_logger()->info("Successfully extracted with doc2md");
      return ExtractedDocument{std::move(text).value(), ExtractionMethod::Doc2md, format};
    }
    extract_logger()->warn("doc2md extraction failed: {}", text.error());
  }
  // Unsupported is not among the doc2md formats, so such a file is refused before any converter is
  // started.
  if (format == DocumentFormat::Unsupported) return failure(unsupported(extension));
  // Nothing on this path writes to `output`; the text is only in the returned document.
  return extract_with_pandoc_or_native(source, media_dir, search.limits);
}

}  // namespace wiki
