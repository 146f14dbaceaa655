// The kinds of document the extractor knows, the converters that can turn
// them into Markdown, and the extractor's result. A document's kind comes
// from its file name's extension alone; its bytes are never sniffed.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace wiki {

enum class DocumentFormat : uint8_t {
  Pdf,
  Docx,
  Doc,
  Xlsx,
  Xls,
  Pptx,
  Ppt,
  Csv,
  Epub,
  Mhtml,
  Image,
  Txt,
  Markdown,
  Rtf,
  Html,
  Eml,
  Unsupported,
};

enum class ExtractionMethod : uint8_t {
  Doc2md,     // the external doc2md converter
  Pandoc,     // Pandoc, tried first by the built-in chain
  Native,     // our own PDF, DOCX, e-mail and text readers
  PlainCopy,  // the file's text taken as it is
};

struct ExtractedDocument {
  std::string markdown;  // UTF-8
  ExtractionMethod method = ExtractionMethod::Native;
  DocumentFormat format = DocumentFormat::Unsupported;
};

// The value's name ("Pdf", "Markdown", "Unsupported").
std::string_view document_format_text(DocumentFormat format);
// The value's name ("Doc2md", "Pandoc", "Native", "PlainCopy").
std::string_view extraction_method_text(ExtractionMethod method);

// The format of an extension given without its dot, compared after full
// Unicode lower-casing; anything unknown, the empty text included, is
// Unsupported.
DocumentFormat document_format_from_extension(std::string_view extension);

// The text after the last dot of the path's last component, as spelled.
// Empty when the name has no dot, its only dot is its first character, it is
// ".." or the extension is not valid UTF-8; a name ending in a dot gives the
// empty text too.
std::string file_extension(const std::filesystem::path& path);

}  // namespace wiki
