// What the extractor promises of its text rules: format recognition by
// extension, HTML to text, Base64, and the e-mail reader's MIME handling.
#include <gtest/gtest.h>

#include <string>

#include "extract/document_format.h"
#include "extract/html_text.h"
#include "extract/mail_reader.h"
#include "support/document_fixtures.h"
#include "wiki_engine/util/base64.h"

namespace wiki {
namespace {

// Each name passes through file_extension before the lookup, so a row tests both steps. Names such
// as ".pdf" and "ends." carry no extension, reach the lookup as an empty string and come out
// Unsupported, the same answer as for the unlisted "mht".
TEST(DocumentFormatTest, ExtensionsMapToFormatsIgnoringCase) {
  const struct {
    const char* file;
    DocumentFormat format;
  } cases[] = {
      {"REPORT.PDF", DocumentFormat::Pdf},
      {"a.docx", DocumentFormat::Docx},
      {"a.Doc", DocumentFormat::Doc},
      {"a.xlsx", DocumentFormat::Xlsx},
      {"a.xls", DocumentFormat::Xls},
      {"a.pptx", DocumentFormat::Pptx},
      {"a.ppt", DocumentFormat::Ppt},
      {"a.csv", DocumentFormat::Csv},
      {"a.epub", DocumentFormat::Epub},
      {"a.mhtml", DocumentFormat::Mhtml},
      {"Scan.TIFF", DocumentFormat::Image},
      {"a.webp", DocumentFormat::Image},
      {"a.jpeg", DocumentFormat::Image},
      {"a.txt", DocumentFormat::Txt},
      {"notes.Markdown", DocumentFormat::Markdown},
      {"a.md", DocumentFormat::Markdown},
      {"a.rtf", DocumentFormat::Rtf},
      {"a.HTM", DocumentFormat::Html},
      {"a.html", DocumentFormat::Html},
      {"mail.eml", DocumentFormat::Eml},
      {"a.mht", DocumentFormat::Unsupported},
      {"archive.tar", DocumentFormat::Unsupported},
      {"noext", DocumentFormat::Unsupported},
      {".pdf", DocumentFormat::Unsupported},
      {"ends.", DocumentFormat::Unsupported},
      {"dir/..", DocumentFormat::Unsupported},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(document_format_from_extension(file_extension(c.file)), c.format) << c.file;
  }
  // Called without file_extension: ignoring case is the lookup's own job, because file_extension
  // hands letters on as they were spelled.
  EXPECT_EQ(document_format_from_extension("MARKDOWN"), DocumentFormat::Markdown);
  EXPECT_EQ(document_format_text(DocumentFormat::Image), "Image");
  EXPECT_EQ(extraction_method_text(ExtractionMethod::PlainCopy), "PlainCopy");
}

// Only the text after the last dot counts, so "a.b.c" gives "c". A dot that opens the name marks a
// hidden file, not an extension.
TEST(DocumentFormatTest, ExtensionIsTakenAsSpelled) {
  EXPECT_EQ(file_extension("/x/archive.TAR"), "TAR");
  EXPECT_EQ(file_extension("/x/a.b.c"), "c");
  EXPECT_EQ(file_extension("/x/.hidden"), "");
  EXPECT_EQ(file_extension("/x/ends."), "");
  // The byte 0xFF never occurs in UTF-8; such an extension is reported as none instead of being
  // passed on raw.
  EXPECT_EQ(file_extension(std::string("/x/a.\xff")), "");
}

// The entity row fixes an order: "&amp;" must be replaced before "&lt;", so that "&amp;lt;" first
// becomes "&lt;" and then "<". Entities outside the decoded set stay as written. A "<" counts as
// markup only if a ">" follows with something in between, and a line feed may be part of it. White
// space goes from line ends, a no-break space included, while the indent of an inner line stays.
TEST(HtmlToTextTest, Rules) {
  const struct {
    const char* html;
    const char* text;
  } cases[] = {
      {"Text<BR>more< br / >end", "Text\nmore\nend"},
      {"<p>One</p><p>Two</p>", "One\n\nTwo"},
      {"<ul><li>a</li><li class=\"x\">b</li></ul>", "- a\n- b"},
      {"<h2>Title</h2>body", "Title\n\nbody"},
      {"<div>a</div><div>b</div>", "a\nb"},
      {"<link rel=\"x\">head", "- head"},
      {"<script>var x = 1;</script>", "var x = 1;"},
      {"&amp;lt; &copy; &#60; &#39;", "< &copy; &#60; '"},
      {"a < b", "a < b"},
      {"a <> b", "a <> b"},
      {"a <b\nc> d", "a  d"},
      {"  <p>  </p>  ", ""},
      {"", ""},
      {"line   \n  indented\n\n\nlast", "line\n  indented\n\n\nlast"},
      {"x\xC2\xA0\n", "x"},
  };
  for (const auto& c : cases) EXPECT_EQ(html_to_text(c.html), c.text) << c.html;
}

// An empty input is valid and gives an empty string, which callers must tell apart from nullopt.
// For the unused bits: three symbols hold 18 bits and two bytes take 16, so the last two must be
// zero. "k" is 36 (100100) and passes, "l" is 37 (100101) and fails.
TEST(Base64Test, CanonicalPaddingOnly) {
  EXPECT_EQ(decode_base64("aGk="), "hi");
  EXPECT_EQ(decode_base64("aGVsbG8="), "hello");
  EXPECT_EQ(decode_base64("YWJj"), "abc");
  EXPECT_EQ(decode_base64(""), "");
  EXPECT_EQ(decode_base64("aGk"), std::nullopt);       // padding missing
  EXPECT_EQ(decode_base64("aGl="), std::nullopt);      // unused bits set
  EXPECT_EQ(decode_base64("a=Gk"), std::nullopt);      // padding inside
  EXPECT_EQ(decode_base64("aG k="), std::nullopt);     // outside the alphabet
  EXPECT_EQ(decode_base64("aGk=aGk="), std::nullopt);  // padding before the end
}

// One "=" at a line end swallows the whole run of breaks after it. An "=" without two hex digits
// stays as text. UTF-8 is checked after decoding, so C3 and A9 join into one character, while a
// lone E9 becomes U+FFFD.
TEST(MailTest, QuotedPrintable) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"soft=\nbreak", "softbreak"},
      {"two=\r\n\r\nbreaks", "twobreaks"},
      {"a=3Db", "a=b"},
      {"end=4", "end=4"},
      {"end=", "end="},
      {"=zz", "=zz"},
      {"caf=C3=A9", "caf\xC3\xA9"},
      {"latin=E9", "latin\xEF\xBF\xBD"},
  };
  for (const auto& c : cases) EXPECT_EQ(decode_quoted_printable(c.in), c.out) << c.in;
}

// In the Q form an underscore stands for a space. A B word that fails to decode, or whose bytes
// are not UTF-8, is left exactly as written, whereas bad bytes in a Q word become U+FFFD.
TEST(MailTest, EncodedWordsInHeaders) {
  const struct {
    const char* value;
    const char* decoded;
  } cases[] = {
      {"=?UTF-8?B?SGVsbG8=?= =?UTF-8?B?V29ybGQ=?=", "Hello World"},
      {"=?utf-8?q?a_b=21?=", "a b!"},
      {"=?ISO-8859-1?Q?caf=E9?=", "caf\xEF\xBF\xBD"},
      {"=?UTF-8?B?not base64?=", "=?UTF-8?B?not base64?="},
      {"=?UTF-8?B?/w==?=", "=?UTF-8?B?/w==?="},  // decodes to invalid UTF-8
      {"plain", "plain"},
  };
  for (const auto& c : cases) EXPECT_EQ(decode_encoded_words(c.value), c.decoded) << c.value;
}

// A folded line is joined with a single space and its end trimmed. The first of two equal names
// wins, a line without a colon is passed over, and an absent header reads as empty. Encoded words
// are still undecoded at this stage.
TEST(MailTest, HeadersFoldAndMatchWithoutCase) {
  const MailHeaders headers = parse_mail_headers(
      "SUBJECT: first\n  =?UTF-8?B?SGk=?=  \nFrom: a\nno colon\nsubject: second");
  EXPECT_EQ(header_value(headers, "subject"), "first =?UTF-8?B?SGk=?=");
  EXPECT_EQ(header_value(headers, "from"), "a");
  EXPECT_EQ(header_value(headers, "cc"), "");
}

// The encoding's name is trimmed and matched without case. Line breaks are taken out before the
// strict Base64 decoder sees the text, and when it still refuses, the input comes back untouched,
// outer blanks included. Only the "7bit" row trims its text.
TEST(MailTest, TransferEncodings) {
  EXPECT_EQ(decode_transfer_encoding("aGVs\n bG8=\n", " Base64 "), "hello");
  EXPECT_EQ(decode_transfer_encoding(" not base64! ", "base64"), " not base64! ");
  EXPECT_EQ(decode_transfer_encoding("a=3Db ", "quoted-printable"), "a=b ");
  EXPECT_EQ(decode_transfer_encoding("  7bit text \n", "7bit"), "7bit text");
}

TEST(MailTest, MultipartMessageNote) {
  auto note = render_mail_note(testing::sample_multipart_mail());
  ASSERT_TRUE(note.ok()) << note.error();
  EXPECT_EQ(*note,
            "# Email: Quarterly notes for M\xC3\xA4rz review\n\n"
            "**From:** Ada <ada@example.org>\n"
            "**To:** Bob <bob@example.org>\n"
            "**Date:** Fri, 14 Mar 2025 09:15:02 +0000\n"
            "\n---\n\n"
            "Plain body line.\n\n---\n\nSecond part with a soft break and = sign.\n");
}

// The "attachments only" row has no text part to show, so the raw body is used, boundary lines
// included. A part without a content type is skipped when another is typed, yet a whole message
// without one is read as plain text.
TEST(MailTest, PartChoices) {
  const struct {
    const char* name;
    std::string message;
    std::string body;
  } cases[] = {
      {"html only",
       "Content-Type: multipart/alternative; boundary=zz\n\n--zz\nContent-Type: text/html\n\n"
       "<p>Only <b>html</b></p>\n--zz--\n",
       "Only html"},
      {"attachments only",
       "Content-Type: multipart/mixed; boundary=zz\n\n--zz\nContent-Type: "
       "image/png\n\nPNG\n--zz--\n",
       "--zz\nContent-Type: image/png\n\nPNG\n--zz--"},
      {"part without content type",
       "Content-Type: multipart/mixed; boundary=zz\n\n--zz\n\nuntyped\n--zz\n"
       "Content-Type: text/plain\n\ntyped\n--zz--\n",
       "typed"},
      {"no boundary", "Content-Type: multipart/mixed\n\n raw body \n", "raw body"},
      {"no content type", "Subject: s\n\n plain text \n", "plain text"},
      {"html message", "Content-Type: text/html\n\n<p>a</p><p>b</p>", "a\n\nb"},
      {"lone carriage returns", "Subject: s\r\rone\rtwo", "one\ntwo"},
  };
  for (const auto& c : cases) {
    auto note = render_mail_note(c.message);
    ASSERT_TRUE(note.ok()) << c.name;
    // The first rule closes the note's head; the 5 added below is the length of the searched text.
    const size_t rule = note->find("---\n\n");
    ASSERT_NE(rule, std::string::npos) << c.name;
    EXPECT_EQ(note->substr(rule + 5), c.body + "\n") << c.name;
  }
}

// A missing subject gets the default title, but one that is present and empty stays empty. An
// empty sender drops its line.
TEST(MailTest, SubjectDefaultsAndEmptyFields) {
  EXPECT_EQ(*render_mail_note("From: \n\nbody"), "# Email: Untitled email\n\n\n---\n\nbody\n");
  EXPECT_EQ(*render_mail_note("Subject:\n\nbody"), "# Email: \n\n\n---\n\nbody\n");
}

// Ten thousand levels must come back as an error value, not exhaust the stack.
TEST(MailTest, NestingIsBounded) {
  auto within = render_mail_note(testing::nested_mail(kMaxMimeDepth - 1));
  ASSERT_TRUE(within.ok()) << within.error();
  EXPECT_TRUE(within->ends_with("core\n"));

  auto deep = render_mail_note(testing::nested_mail(10000));
  ASSERT_FALSE(deep.ok());
  EXPECT_EQ(deep.error(), "MIME parts nested deeper than 32 levels");
}

}  // namespace
}  // namespace wiki
