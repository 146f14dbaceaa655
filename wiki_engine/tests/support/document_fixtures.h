// Small documents of each kind the import reads, written by the tests
// themselves: a two-page PDF, DOCX files (a good one and hostile ones), a
// multipart e-mail, an HTML page.
#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace wiki::testing {

// Two pages, "First page text" on page 1 and "Second page text" on page 2,
// uncompressed, with a correct cross-reference table.
void write_two_page_pdf(const std::filesystem::path& path);
// Two pages that show no text: page 1 draws a line, page 2 has no content
// stream. The text extractor finds nothing, so the object reader is used.
void write_textless_pdf(const std::filesystem::path& path);

// A ZIP archive of (entry name, bytes), deflated.
void write_zip(const std::filesystem::path& path,
               const std::vector<std::pair<std::string, std::string>>& entries);

// The document.xml of write_docx: runs "Hello " and "world", a table of two
// cells, and a paragraph with a text box paragraph inside it.
std::string sample_document_xml();
// A DOCX with title "Quarterly notes", author "Ada", and sample_document_xml.
void write_docx(const std::filesystem::path& path);
// A DOCX whose document.xml inflates a thousandfold.
void write_zip_bomb_docx(const std::filesystem::path& path);

// A multipart/mixed message: an alternative part (plain and HTML), an HTML
// part in quoted-printable, and a base64 attachment.
std::string sample_multipart_mail();
// A message nested `levels` multiparts deep.
std::string nested_mail(int levels);

std::string sample_html_page();

void write_text(const std::filesystem::path& path, const std::string& text);

}  // namespace wiki::testing
