/*
 * Builds small PDF, ZIP, DOCX, mail and HTML samples from literals, so that tests need no stored
 * files. The PDF writers hand a list of object bodies to pdf_of, which numbers them and computes
 * the offsets, and write_text puts the result on disk. The DOCX writers differ in the document.xml
 * they give to docx_entries, which adds the other package parts before write_zip packs them. The
 * mail and HTML samples are returned as strings and touch no disk.
 */
#include "support/document_fixtures.h"

#include <zip.h>

#include <fstream>
#include <stdexcept>

namespace wiki::testing {
namespace {

// A PDF of the given objects (numbered from 1) with its xref table.
std::string pdf_of(const std::vector<std::string>& objects) {
  // This header is 9 bytes long, so object 1 starts at offset 9 and its table entry begins with
  // 0000000009.
  std::string pdf = "%PDF-1.4\n";
  std::vector<size_t> offsets;
  for (size_t i = 0; i < objects.size(); ++i) {
    // Taken before the object is appended, because the table must point at the first byte of "1 0
    // obj".
    offsets.push_back(pdf.size());
    pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  const size_t xref = pdf.size();
  // The count is one higher than the number of objects because entry 0, the head of the free list,
  // comes first. Seven objects give "0 8".
  pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
  for (size_t off : offsets) {
    std::string n = std::to_string(off);
    // A table entry is exactly 20 bytes, counting the space before the newline, since readers find
    // entries by multiplication. The offset is padded to ten digits and must not be longer than
    // that.
    pdf += std::string(10 - n.size(), '0') + n + " 00000 n \n";
  }
  // Root is fixed to object 1, so callers must put the catalog first. startxref gives the offset
  // at which the table begins.
  pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) +
         " /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
  return pdf;
}

// Length counts the content alone, without the newline that is added before endstream.
std::string stream_of(const std::string& content) {
  return "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream";
}

// An unfinished dictionary: the closing marks end Font and Resources, and the caller adds an
// optional Contents and the last ">>". It refers to object 2 as parent and object 5 as font, so
// both PDFs must keep those positions.
const char* kPage =
    "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] /Resources << /Font << /F1 5 0 R >> "
    ">>";

}  // namespace

void write_text(const std::filesystem::path& path, const std::string& text) {
  std::filesystem::create_directories(path.parent_path());
  // Binary mode keeps newlines as they are; translating them would shift the bytes and make the
  // PDF offsets wrong.
  std::ofstream out(path, std::ios::binary);
  out << text;
}

// References follow the list order: 1 is the catalog, 2 the page tree, 3 and 4 the pages, 5 the
// font, 6 and 7 the contents. Inserting an object means renumbering the references after it.
void write_two_page_pdf(const std::filesystem::path& path) {
  write_text(path, pdf_of({
                       "<< /Type /Catalog /Pages 2 0 R >>",
                       "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
                       std::string(kPage) + " /Contents 6 0 R >>",
                       std::string(kPage) + " /Contents 7 0 R >>",
                       "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
                       stream_of("BT /F1 12 Tf 20 100 Td (First page text) Tj ET"),
                       stream_of("BT /F1 12 Tf 20 100 Td (Second page text) Tj ET"),
                   }));
}

// Object 6 strokes a line and contains no text operators. The second page closes its dictionary
// without a Contents entry.
void write_textless_pdf(const std::filesystem::path& path) {
  write_text(path, pdf_of({
                       "<< /Type /Catalog /Pages 2 0 R >>",
                       "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
                       std::string(kPage) + " /Contents 6 0 R >>",
                       std::string(kPage) + " >>",
                       "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
                       stream_of("10 10 m\n100 100 l\nS"),
                   }));
}

void write_zip(const std::filesystem::path& path,
               const std::vector<std::pair<std::string, std::string>>& entries) {
  std::filesystem::create_directories(path.parent_path());
  int code = 0;
  // An archive already at this path is replaced, not extended.
  zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
  if (!archive) throw std::runtime_error("zip_open failed");
  for (const auto& [name, bytes] : entries) {
    // The final 0 leaves the bytes in the caller's hands: libzip reads them later and does not
    // free them.
    zip_source_t* source = zip_source_buffer(archive, bytes.data(), bytes.size(), 0);
    // zip_file_add returns the index of the new entry, which is 0 for the first, so only a
    // negative result is an error.
    if (!source || zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8) < 0)
      throw std::runtime_error("zip_file_add failed");
  }
  // The buffers must live until the archive is written.
  if (zip_close(archive) != 0) throw std::runtime_error("zip_close failed");
}

// Covers the cases a text extractor can get wrong: a space that must be kept at the end of a run,
// an escaped ampersand in a table cell, and a text box whose paragraph lies between two runs of
// the outer paragraph.
std::string sample_document_xml() {
  return R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main">
  <w:body>
    <w:p><w:r><w:t xml:space="preserve">Hello </w:t></w:r><w:r><w:t>world</w:t></w:r></w:p>
    <w:tbl>
      <w:tr>
        <w:tc><w:p><w:r><w:t>Cell one</w:t></w:r></w:p></w:tc>
        <w:tc><w:p><w:r><w:t>Cell &amp; two</w:t></w:r></w:p></w:tc>
      </w:tr>
    </w:tbl>
    <w:p><w:r><w:t>Outer before</w:t></w:r><w:r><w:txbxContent><w:p><w:r><w:t>Inner</w:t></w:r></w:p></w:txbxContent></w:r><w:r><w:t>outer after</w:t></w:r></w:p>
  </w:body>
</w:document>
)";
}

namespace {

// The parts refer to each other by name: the Target values in _rels/.rels and the PartName values
// in the content types must match the entry names, or a reader cannot find the document or its
// title and author.
std::vector<std::pair<std::string, std::string>> docx_entries(std::string document_xml) {
  return {
      {"[Content_Types].xml",
       R"(<?xml version="1.0" encoding="UTF-8"?>
<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">
<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>
<Default Extension="xml" ContentType="application/xml"/>
<Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/>
<Override PartName="/docProps/core.xml" ContentType="application/vnd.openxmlformats-package.core-properties+xml"/>
</Types>)"},
      {"_rels/.rels",
       R"(<?xml version="1.0" encoding="UTF-8"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">
<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="word/document.xml"/>
<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties" Target="docProps/core.xml"/>
</Relationships>)"},
      {"docProps/core.xml",
       R"(<?xml version="1.0" encoding="UTF-8"?>
<cp:coreProperties xmlns:cp="http://schemas.openxmlformats.org/package/2006/metadata/core-properties" xmlns:dc="http://purl.org/dc/elements/1.1/"><dc:title>Quarterly notes</dc:title><dc:creator>Ada</dc:creator></cp:coreProperties>)"},
      {"word/document.xml", std::move(document_xml)},
  };
}

}  // namespace

void write_docx(const std::filesystem::path& path) {
  write_zip(path, docx_entries(sample_document_xml()));
}

void write_zip_bomb_docx(const std::filesystem::path& path) {
  // 20 << 20 is 20,971,520 spaces, or 20 MiB. A long run of one byte deflates extremely well, so
  // the archive stays small, and because the spaces sit in an XML comment they add no document
  // text.
  write_zip(path, docx_entries("<w:document><!--" + std::string(size_t{20} << 20, ' ') +
                               "--></w:document>"));
}

// Exercises several spellings at once: B and Q encoded words with plain text between them, a
// quoted and an unquoted boundary, and a preamble that belongs to no part. The inner multipart
// closes before the next outer delimiter. In the quoted-printable part, "soft=" at a line end
// joins with " break" to give "soft break", and "=3D" stands for "=".
std::string sample_multipart_mail() {
  return "From: Ada <ada@example.org>\r\n"
         "To: Bob <bob@example.org>\r\n"
         "Subject: =?UTF-8?B?UXVhcnRlcmx5IG5vdGVz?= for =?utf-8?Q?M=C3=A4rz_review?=\r\n"
         "Date: Fri, 14 Mar 2025 09:15:02 +0000\r\n"
         "MIME-Version: 1.0\r\n"
         "Content-Type: multipart/mixed; boundary=\"outer\"\r\n"
         "\r\n"
         "preamble\r\n"
         "--outer\r\n"
         "Content-Type: multipart/alternative; boundary=inner\r\n"
         "\r\n"
         "--inner\r\n"
         "Content-Type: text/plain; charset=utf-8\r\n"
         "\r\n"
         "Plain body line.\r\n"
         "--inner\r\n"
         "Content-Type: text/html; charset=utf-8\r\n"
         "\r\n"
         "<p>HTML body</p>\r\n"
         "--inner--\r\n"
         "--outer\r\n"
         "Content-Type: text/plain; charset=utf-8\r\n"
         "Content-Transfer-Encoding: quoted-printable\r\n"
         "\r\n"
         "Second part with a soft=\r\n"
         " break and =3D sign.\r\n"
         "--outer\r\n"
         "Content-Type: application/octet-stream\r\n"
         "Content-Transfer-Encoding: base64\r\n"
         "\r\n"
         "AAECAw==\r\n"
         "--outer--\r\n";
}

// With levels 2, the header declares b0x, the loop adds parts that declare b1x and b2x, and the
// text "core" follows the b2x delimiter. With 0, the text sits directly in the outer multipart. No
// closing delimiters are written, so a parser has to accept the end of input as the end of all
// parts.
std::string nested_mail(int levels) {
  // "x" ends each boundary, so that none is the start of another.
  auto boundary = [](int i) { return "b" + std::to_string(i) + "x"; };
  std::string text =
      "Subject: deep\nContent-Type: multipart/mixed; boundary=" + boundary(0) + "\n\n";
  for (int i = 0; i < levels; ++i) {
    // Opens a part of multipart i and declares the boundary for the next level. Without the final
    // "x", the delimiter for level 1 would also match the beginning of the one for level 10.
    text += "--" + boundary(i) + "\nContent-Type: multipart/mixed; boundary=" + boundary(i + 1) +
            "\n\n";
  }
  text += "--" + boundary(levels) + "\nContent-Type: text/plain\n\ncore\n";
  return text;
}

// The title and the heading have the same text, so a test cannot tell from it which of them was
// used. The entity, the attribute and the list items without whitespace between them give a
// converter something to handle.
std::string sample_html_page() {
  return "<!DOCTYPE html>\n<html><head><title>Saved page</title></head>\n<body>\n"
         "<h1>Saved page</h1>\n<p>First paragraph &amp; more.</p>\n"
         "<ul><li>one</li><li class=\"x\">two</li></ul>\n</body></html>\n";
}

}  // namespace wiki::testing
