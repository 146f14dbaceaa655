/*
 * Turns a DOCX file into Markdown without an outside program. extract_docx_native opens the ZIP
 * archive, takes title and author from the properties if it can, and passes word/document.xml to
 * docx_paragraphs. That function walks the XML tree and feeds a ParagraphCollector, whose trimmed
 * paragraphs are then joined with blank lines.
 */
#include "extract/docx_reader.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <pugixml.hpp>
#include <vector>

#include "extract/extract_log.h"
#include "extract/zip_entry.h"
#include "syntax/pattern.h"
#include "wiki_engine/util/file_io.h"
#include "wiki_engine/util/unicode.h"

namespace wiki {
namespace {

// Gives the first capture group of the first match. An element that is present but empty gives an
// empty string, which differs from no match.
std::optional<std::string> first_group(std::string_view text, const re2::RE2& re) {
  re2::StringPiece group;
  if (!re2::RE2::PartialMatch(re2::StringPiece(text.data(), text.size()), re, &group))
    return std::nullopt;
  return std::string(group.data(), group.size());
}

bool is_paragraph(const pugi::xml_node& node) {
  return node.type() == pugi::node_element && std::string_view(node.name()) == "w:p";
}

// Gathers text between paragraph starts and ends, which must come in pairs. A paragraph nested in
// another splits the outer one: "A", an inner "B", then "C" come out as three paragraphs in that
// order.
class ParagraphCollector {
 public:
  void start() {
    flush();
    ++depth_;
  }
  void end() {
    flush();
    if (depth_ > 0) --depth_;
  }
  void text(std::string_view t) {
    if (depth_ > 0) current_ += t;
  }
  std::vector<std::string> take() {
    flush();
    return std::move(paragraphs_);
  }

 private:
  void flush() {
    // Paragraphs of white space alone are dropped. `t` is a view into `current_`, so it must be
    // copied before the clear.
    const std::string_view t = trim_unicode(current_);
    if (!t.empty()) paragraphs_.emplace_back(t);
    current_.clear();
  }
  int depth_ = 0;  // open paragraph elements: text counts inside any of them
  std::string current_;
  std::vector<std::string> paragraphs_;
};

}  // namespace

Result<std::vector<std::string>, std::string> docx_paragraphs(std::string_view document_xml) {
  pugi::xml_document doc;
  // A run of spaces alone in its element (<w:t> </w:t>) is text too.
  const pugi::xml_parse_result parsed =
      doc.load_buffer(document_xml.data(), document_xml.size(),
                      pugi::parse_default | pugi::parse_ws_pcdata_single, pugi::encoding_utf8);
  if (!parsed)
    return failure("XML parsing error: " + std::string(parsed.description()) + " at offset " +
                   std::to_string(parsed.offset));

  // Walked without recursion, so deep nesting cannot exhaust the stack.
  ParagraphCollector collector;
  pugi::xml_node node = doc.first_child();
  while (node) {
    if (is_paragraph(node)) collector.start();
    if (node.type() == pugi::node_pcdata) collector.text(node.value());
    if (node.first_child()) {
      node = node.first_child();
      continue;
    }
    // A node without children is finished, so this climbs until some node has a next sibling. Each
    // paragraph left on the way is ended first, even a childless one, which keeps starts and ends
    // paired. On reaching the document node, `node` is made null and both loops stop.
    while (node) {
      if (is_paragraph(node)) collector.end();
      if (node.next_sibling()) {
        node = node.next_sibling();
        break;
      }
      node = node.parent();
      if (node.type() == pugi::node_document) node = pugi::xml_node();
    }
  }
  return collector.take();
}

Result<std::string, std::string> extract_docx_native(const std::filesystem::path& source) {
  extract_logger()->info("Extracting DOCX with the built-in reader: {}",
                         utf8_lossy(source.string()));
  // Opened only to learn whether the file can be read, so that a missing or forbidden file is
  // reported with the system's error text and not as a broken archive.
  const int fd = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return failure("Failed to open DOCX file: " + os_error_text(errno));
  ::close(fd);
  auto archive = ZipArchive::open(source);
  if (!archive.ok()) return failure("Failed to read DOCX archive: " + archive.error());

  // Title and author are extras: if the properties are absent, unreadable or not UTF-8, extraction
  // goes on without them. Problems with word/document.xml below end it.
  std::optional<std::string> title, author;
  if (archive->has_entry("docProps/core.xml")) {
    auto core = archive->read("docProps/core.xml");
    if (core.ok() && is_utf8(*core)) {
      static const re2::RE2& kTitlePattern = *compile_pattern("<dc:title>([^<]*)</dc:title>");
      static const re2::RE2& kCreatorPattern = *compile_pattern("<dc:creator>([^<]*)</dc:creator>");
      title = first_group(*core, kTitlePattern);
      author = first_group(*core, kCreatorPattern);
    }
  }
  if (!archive->has_entry("word/document.xml"))
    return failure(std::string("Failed to find word/document.xml: entry not found"));
  auto xml = archive->read("word/document.xml");
  if (!xml.ok()) return failure("Failed to read document.xml: " + xml.error());
  if (!is_utf8(*xml)) return failure(std::string("Failed to read document.xml: not valid UTF-8"));
  WIKI_ASSIGN_OR_RETURN(std::vector<std::string> paragraphs, docx_paragraphs(*xml));

  // With no properties and the paragraphs "A" and "B", the text after the heading is "A", a blank
  // line, "B" and one final line break. A document without paragraphs still succeeds with the
  // heading alone.
  std::string out = "# Extracted from Word Document\n\n";
  if (title) out += "**Title:** " + *title + "\n\n";
  if (author) out += "**Author:** " + *author + "\n\n";
  for (size_t i = 0; i < paragraphs.size(); ++i) {
    if (i) out += "\n\n";
    out += paragraphs[i];
  }
  out += "\n";
  return out;
}

}  // namespace wiki
