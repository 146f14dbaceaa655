// The built-in e-mail reader: a saved message (headers, MIME parts) as a
// short Markdown note with a subject heading, bold sender, recipient and
// date lines, a rule and the readable text. Plain parts are preferred over
// HTML ones; HTML is turned into text. Malformed input never fails, except
// nesting deeper than kMaxMimeDepth, which keeps the work bounded.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "wiki_engine/util/result.h"

namespace wiki {

inline constexpr int kMaxMimeDepth = 32;

using MailHeaders = std::vector<std::pair<std::string, std::string>>;

struct HeaderBlock {
  std::string_view headers;
  std::string_view body;
};

// Split at the first blank line; without one everything is headers.
HeaderBlock split_header_block(std::string_view text);

// Header lines as (lower-cased name, trimmed value with encoded words
// decoded); folded lines join the previous value with one space.
MailHeaders parse_mail_headers(std::string_view header_text);

// The value of the first header named `name` (lower case), or empty.
std::string header_value(const MailHeaders& headers, std::string_view name);

// Encoded words (=?charset?B|Q?text?=) of one header value decoded as UTF-8.
std::string decode_encoded_words(std::string_view value);

std::string decode_quoted_printable(std::string_view text);

// A body under its Content-Transfer-Encoding: base64, quoted-printable, or
// (any other value) the body trimmed.
std::string decode_transfer_encoding(std::string_view body, std::string_view encoding);

// The readable text of a multipart body; `depth` counts the multiparts
// around it.
Result<std::string, std::string> extract_mime_part(std::string_view body,
                                                   std::string_view content_type, int depth = 1);

// The note of a whole message text.
Result<std::string, std::string> render_mail_note(std::string_view message);

// Reads the file and renders its note.
Result<std::string, std::string> extract_eml_native(const std::filesystem::path& source);

}  // namespace wiki
