/*
 * Turns a saved message into a Markdown note by repeated splitting: headers from body at the first
 * blank line, a multipart body at its boundary, and each part again into headers and body. The
 * whole message first gets its line ends made into line feeds, because the blank-line split looks
 * for two line feeds in a row. A multipart body recurses with a depth count, while any other body
 * is decoded by its transfer encoding in one step. Header blocks and parts are views into the
 * normalised text, so that text must outlive them.
 */
#include "extract/mail_reader.h"

#include "extract/extract_log.h"
#include "extract/html_text.h"
#include "syntax/pattern.h"
#include "util/unicode_case.h"
#include "wiki_engine/util/base64.h"
#include "wiki_engine/util/file_io.h"
#include "wiki_engine/util/lines.h"
#include "wiki_engine/util/unicode.h"

namespace wiki {
namespace {

constexpr std::string_view kUntitled = "Untitled email";
constexpr std::string_view kPartSeparator = "\n\n---\n\n";

std::string trimmed(std::string_view text) { return std::string(trim_unicode(text)); }

// Both a carriage return with its line feed and a lone carriage return become one line feed:
// "a\r\n\r\nb" becomes "a\n\nb", which split_header_block can then split.
std::string normalise_line_ends(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r') {
      out.push_back('\n');
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

std::string join(const std::vector<std::string>& parts, std::string_view separator) {
  std::string out;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i) out.append(separator);
    out.append(parts[i]);
  }
  return out;
}

// The boundary parameter of a content type, quotes removed; empty when none.
std::string boundary_of(std::string_view content_type) {
  // The search starts at the first semicolon, so the media type before it is never read as a
  // parameter.
  size_t start = content_type.find(';');
  while (start != std::string_view::npos) {
    const size_t end = content_type.find(';', start + 1);
    const std::string_view piece = trim_unicode(content_type.substr(
        start + 1, end == std::string_view::npos ? std::string_view::npos : end - start - 1));
    // Moved on before the two skips below; otherwise a parameter that is not the boundary would be
    // read again for ever.
    start = end;
    const size_t eq = piece.find('=');
    if (eq == std::string_view::npos) continue;
    if (!equals_ignoring_ascii_case(trim_unicode(piece.substr(0, eq)), "boundary")) continue;
    std::string_view value = trim_unicode(piece.substr(eq + 1));
    while (!value.empty() && value.front() == '"') value.remove_prefix(1);
    while (!value.empty() && value.back() == '"') value.remove_suffix(1);
    return std::string(value);
  }
  return {};
}

// header_value gives an empty string for a header that is not there, so a missing field and a
// blank one both leave no line in the note.
void push_bold_field(std::string& out, std::string_view name, std::string_view value) {
  const std::string_view v = trim_unicode(value);
  if (v.empty()) return;
  out += "**";
  out += name;
  out += ":** ";
  out += v;
  out += "\n";
}

}  // namespace

HeaderBlock split_header_block(std::string_view text) {
  const size_t blank = text.find("\n\n");
  // The empty body is cut from the end of the text, so it still points into the same buffer as the
  // headers. With a blank line, "A: 1\n\nhi" is found at 4, giving the headers "A: 1" and the body
  // from 6, "hi".
  if (blank == std::string_view::npos) return {text, text.substr(text.size())};
  return {text.substr(0, blank), text.substr(blank + 2)};
}

std::string decode_encoded_words(std::string_view value) {
  // Compiled once and kept for later calls. Group 2 is the encoding letter and group 3 the encoded
  // text.
  static const re2::RE2& re = *compile_pattern("=\\?([^?]+)\\?([bBqQ])\\?([^?]*)\\?=");
  std::string out;
  // The end of the last match in the value. What lies between two matches is copied from here
  // unchanged.
  size_t copied = 0;
  for_each_match(re, value, [&](const re2::StringPiece* g) {
    const size_t at = offset_in(value, g[0]);
    out.append(value.substr(copied, at - copied));
    copied = at + g[0].size();
    const std::string_view encoded(g[3].data(), g[3].size());
    if (g[2][0] == 'b' || g[2][0] == 'B') {
      std::optional<std::string> bytes = decode_base64(encoded);
      if (bytes && is_utf8(*bytes)) {
        out += *bytes;
      } else {
        // A word with bad base64, or with bytes that are not UTF-8, stays in the value as it was
        // written.
        out.append(g[0].data(), g[0].size());
      }
    } else {
      // In the Q form an underscore stands for a space. It is replaced before decoding, so that an
      // underscore written as "=5F" is still an underscore afterwards.
      std::string spaced(encoded);
      for (char& c : spaced)
        if (c == '_') c = ' ';
      out += decode_quoted_printable(spaced);
    }
  });
  // The text after the last match, or the whole value when nothing matched.
  out.append(value.substr(copied));
  return out;
}

MailHeaders parse_mail_headers(std::string_view header_text) {
  MailHeaders headers;
  for (std::string_view line : split_lines(header_text)) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!line.empty() && (line.front() == ' ' || line.front() == '\t')) {
      // A folded line before the first header has no value to join and is dropped.
      if (!headers.empty()) {
        headers.back().second += ' ';
        headers.back().second += trim_unicode(line);
      }
      continue;
    }
    // Only the first colon divides, so "Subject: Re: plan" gives "subject" and "Re: plan".
    const size_t colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    headers.emplace_back(lowercase_unicode(trim_unicode(line.substr(0, colon))),
                         decode_encoded_words(trim_unicode(line.substr(colon + 1))));
  }
  return headers;
}

std::string header_value(const MailHeaders& headers, std::string_view name) {
  for (const auto& [key, value] : headers)
    if (equals_ignoring_ascii_case(key, name)) return value;
  return {};
}

std::string decode_quoted_printable(std::string_view text) {
  // Zero is a valid digit, so -1 marks a character that is not hexadecimal and callers test for >=
  // 0.
  auto hex = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::string bytes;
  bytes.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c != '=') {
      bytes.push_back(c);
      continue;
    }
    // An equals sign at the end of a line is a soft break: both are removed and the lines join, so
    // "ab=\r\ncd" becomes "abcd".
    if (i + 1 < text.size() && (text[i + 1] == '\r' || text[i + 1] == '\n')) {
      size_t j = i + 1;
      while (j < text.size() && (text[j] == '\r' || text[j] == '\n')) ++j;
      // Left on the last line-end character, because the loop's own step moves past it.
      i = j - 1;
      continue;
    }
    // Both digits must lie inside the text. "=41" gives 4 * 16 + 1 = 65, the letter A.
    if (i + 2 < text.size() + 0 && hex(text[i + 1]) >= 0 && hex(text[i + 2]) >= 0) {
      bytes.push_back(static_cast<char>(hex(text[i + 1]) * 16 + hex(text[i + 2])));
      i += 2;
      continue;
    }
    // An equals sign that starts no escape is kept, so "1=2" comes out unchanged.
    bytes.push_back('=');
  }
  // UTF-8 is checked only once all bytes are gathered, since one character may be spread over
  // several escapes, as "=C3=A9" is for a single accented letter.
  return utf8_lossy(bytes);
}

std::string decode_transfer_encoding(std::string_view body, std::string_view encoding) {
  const std::string kind = lowercase_unicode(trim_unicode(encoding));
  if (kind == "base64") {
    std::string joined;
    // Base64 bodies are wrapped into lines; the breaks are no part of the data and are taken out
    // before decoding.
    for (std::string_view line : split_lines(body)) joined += trim_unicode(line);
    std::optional<std::string> bytes = decode_base64(joined);
    if (bytes && is_utf8(*bytes)) return std::move(*bytes);
    // A body that does not decode to UTF-8 text is given back still encoded, not reported as an
    // error.
    return std::string(body);
  }
  if (kind == "quoted-printable") return decode_quoted_printable(body);
  return trimmed(body);
}

Result<std::string, std::string> extract_mime_part(std::string_view body,
                                                   std::string_view content_type, int depth) {
  // The outermost multipart has depth 1, so 32 levels are read and the 33rd fails.
  if (depth > kMaxMimeDepth)
    return failure("MIME parts nested deeper than " + std::to_string(kMaxMimeDepth) + " levels");
  const std::string boundary = boundary_of(content_type);
  if (boundary.empty()) return trimmed(body);
  const std::string delimiter = "--" + boundary;

  std::vector<std::string> plain, html;
  // Reading starts behind the first delimiter, which leaves out any preamble before it.
  size_t pos = body.find(delimiter);
  while (pos != std::string_view::npos) {
    const size_t start = pos + delimiter.size();
    const size_t next = body.find(delimiter, start);
    std::string_view piece =
        body.substr(start, next == std::string_view::npos ? std::string_view::npos : next - start);
    // Set before the skips below, so that each of them goes on with the next part.
    pos = next;
    while (!piece.empty() && piece.front() == '\n') piece.remove_prefix(1);
    const std::string_view stripped = trim_unicode(piece);
    if (stripped.empty()) continue;
    // Cuts white space off the end only. The stripped view lies inside the piece, so the pointer
    // difference is its offset: for " a\n" that is 1, plus 1 character, which keeps " a".
    piece = piece.substr(0, static_cast<size_t>(stripped.data() - piece.data()) + stripped.size());
    // The closing delimiter is the boundary followed by two more dashes, so what comes after it
    // starts with them and is no part.
    if (piece.starts_with("--")) continue;

    const HeaderBlock part = split_header_block(piece);
    const MailHeaders headers = parse_mail_headers(part.headers);
    const std::string type = header_value(headers, "content-type");
    const std::string lower = lowercase_unicode(type);
    if (lower.starts_with("multipart/")) {
      // Text from a nested multipart counts as plain, even if it was made from HTML inside, and so
      // displaces HTML parts at this level. A failure inside ends the whole extraction.
      WIKI_ASSIGN_OR_RETURN(std::string inner, extract_mime_part(part.body, type, depth + 1));
      if (!trim_unicode(inner).empty()) plain.push_back(std::move(inner));
      continue;
    }
    std::string decoded =
        decode_transfer_encoding(part.body, header_value(headers, "content-transfer-encoding"));
    // A part of another type, such as an image, adds nothing to either list.
    if (lower.find("text/plain") != std::string::npos) {
      plain.push_back(std::move(decoded));
    } else if (lower.find("text/html") != std::string::npos) {
      html.push_back(html_to_text(decoded));
    }
  }
  if (!plain.empty()) return join(plain, kPartSeparator);
  if (!html.empty()) return join(html, kPartSeparator);
  // Without a single text part the body is returned undecoded, delimiters included.
  return trimmed(body);
}

Result<std::string, std::string> render_mail_note(std::string_view message) {
  const std::string text = normalise_line_ends(message);
  const HeaderBlock block = split_header_block(text);
  const MailHeaders headers = parse_mail_headers(block.headers);

  // header_value cannot tell a missing subject from an empty one, so the headers are searched
  // here: the default title stands only when there is no subject header at all.
  std::string subject(kUntitled);
  for (const auto& [key, value] : headers) {
    if (key == "subject") {
      subject = value;
      break;
    }
  }
  const std::string content_type = header_value(headers, "content-type");
  const std::string lower = lowercase_unicode(content_type);
  std::string body;
  if (lower.starts_with("multipart/")) {
    WIKI_ASSIGN_OR_RETURN(body, extract_mime_part(block.body, content_type));
  } else {
    body = decode_transfer_encoding(block.body, header_value(headers, "content-transfer-encoding"));
    // Comes after the transfer decoding, which may hide the tags until then: in quoted-printable
    // "<" can be written "=3C".
    if (lower.find("text/html") != std::string::npos) body = html_to_text(body);
  }

  std::string note = "# Email: " + trimmed(subject) + "\n\n";
  push_bold_field(note, "From", header_value(headers, "from"));
  push_bold_field(note, "To", header_value(headers, "to"));
  push_bold_field(note, "Cc", header_value(headers, "cc"));
  push_bold_field(note, "Date", header_value(headers, "date"));
  // The empty line before the rule matters: directly under a line of text, Markdown would read the
  // dashes as marking that line a heading.
  note += "\n---\n\n";
  note += trim_unicode(body);
  note += "\n";
  return note;
}

Result<std::string, std::string> extract_eml_native(const std::filesystem::path& source) {
  extract_logger()->info("Extracting EML with native parser from: {}", utf8_lossy(source.string()));
  auto text = read_text_file(source);
  if (!text.ok()) return failure("Failed to read EML file as UTF-8 text: " + text.error().message);
  return render_mail_note(*text);
}

}  // namespace wiki
