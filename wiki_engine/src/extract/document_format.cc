/*
 * Maps file names to document formats and turns formats and methods into their names.
 * file_extension cuts the extension from a path, and document_format_from_extension looks it up in
 * a fixed table without regard to case. Both tables are constant, so nothing here changes at run
 * time.
 */
#include "extract/document_format.h"

#include <array>
#include <utility>

#include "util/unicode_case.h"
#include "wiki_engine/util/unicode.h"

namespace wiki {
namespace {

// Indexed by the enum's numeric value, so the order must match DocumentFormat exactly: Xlsx has
// the value 3 and finds the fourth name. A format added to the enum needs its name at the same
// position.
constexpr std::array<std::string_view, 17> kFormatNames = {
    "Pdf",   "Docx",  "Doc", "Xlsx",     "Xls", "Pptx", "Ppt", "Csv",        "Epub",
    "Mhtml", "Image", "Txt", "Markdown", "Rtf", "Html", "Eml", "Unsupported"};

// Keys must be lower case, because only the searched extension is lowered. The size must equal the
// number of entries: a spare slot would hold an empty key with the value 0, and a file without an
// extension would then count as Pdf.
constexpr std::array<std::pair<std::string_view, DocumentFormat>, 25> kExtensions = {{
    {"pdf", DocumentFormat::Pdf},           {"docx", DocumentFormat::Docx},
    {"doc", DocumentFormat::Doc},           {"xlsx", DocumentFormat::Xlsx},
    {"xls", DocumentFormat::Xls},           {"pptx", DocumentFormat::Pptx},
    {"ppt", DocumentFormat::Ppt},           {"csv", DocumentFormat::Csv},
    {"epub", DocumentFormat::Epub},         {"mhtml", DocumentFormat::Mhtml},
    {"jpg", DocumentFormat::Image},         {"jpeg", DocumentFormat::Image},
    {"png", DocumentFormat::Image},         {"gif", DocumentFormat::Image},
    {"bmp", DocumentFormat::Image},         {"tif", DocumentFormat::Image},
    {"tiff", DocumentFormat::Image},        {"webp", DocumentFormat::Image},
    {"txt", DocumentFormat::Txt},           {"md", DocumentFormat::Markdown},
    {"markdown", DocumentFormat::Markdown}, {"rtf", DocumentFormat::Rtf},
    {"htm", DocumentFormat::Html},          {"html", DocumentFormat::Html},
    {"eml", DocumentFormat::Eml},
}};

}  // namespace

std::string_view document_format_text(DocumentFormat format) {
  return kFormatNames[static_cast<size_t>(format)];
}

std::string_view extraction_method_text(ExtractionMethod method) {
  switch (method) {
    case ExtractionMethod::Doc2md:
      return "Doc2md";
    case ExtractionMethod::Pandoc:
      return "Pandoc";
    case ExtractionMethod::Native:
      return "Native";
    case ExtractionMethod::PlainCopy:
      return "PlainCopy";
  }
  // Reached only by a value outside the enum, as each named method returns above.
  return "Native";
}

DocumentFormat document_format_from_extension(std::string_view extension) {
  const std::string lower = lowercase_unicode(extension);
  for (const auto& [ext, format] : kExtensions)
    if (lower == ext) return format;
  return DocumentFormat::Unsupported;
}

std::string file_extension(const std::filesystem::path& path) {
  const std::string name = path.filename().string();
  if (name == "..") return "";
  const size_t dot = name.rfind('.');
  // "a.tar.gz" gives "gz", while ".profile" has its only dot at position 0 and gives nothing.
  if (dot == std::string::npos || dot == 0) return "";
  std::string ext = name.substr(dot + 1);
  return is_utf8(ext) ? ext : "";
}

}  // namespace wiki
