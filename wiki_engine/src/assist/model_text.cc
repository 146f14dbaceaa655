/*
 * Three passes over model-written text that keep no state: two rewrite it, dropping or replacing
 * what would read as structure, and the third only judges it, handing back an error message
 * instead of a repaired name.
 */
#include "assist/model_text.h"

#include <array>

#include <fmt/format.h>

#include "wiki_engine/syntax/anchors.h"
#include "wiki_engine/syntax/inline_refs.h"

namespace wiki {
namespace {

bool is_control(unsigned char c) { return c < 0x20 || c == 0x7f; }

}  // namespace

std::string model_text_as_data(std::string_view text) {
  std::string out;
  bool first = true;
  size_t start = 0;
  // Using <= lets a text that ends in a newline yield one last empty line, so "a\n" comes back as
  // "a\n" and not "a".
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string line(text.substr(start, end - start));
    start = end + 1;
    if (parse_property_line(line)) continue;
    while (ends_with_anchor(line)) line = split_block_anchor(line).first;
    // A flag rather than a test for empty output, since a first kept line that is blank must still
    // be followed by its newline.
    if (!first) out += '\n';
    out += line;
    first = false;
  }
  return out;
}

std::string model_text_one_line(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (is_control(static_cast<unsigned char>(c))) c = ' ';
  }
  return out;
}

Result<void, std::string> check_model_name(std::string_view what, std::string_view text) {
  static constexpr std::array<std::string_view, 5> kLinkSyntax = {"[[", "]]", "((", "))", "|"};
  bool refused = false;
  for (char c : text) refused = refused || is_control(static_cast<unsigned char>(c));
  for (std::string_view syntax : kLinkSyntax) {
    refused = refused || text.find(syntax) != std::string_view::npos;
  }
  if (refused)
    return failure(fmt::format("{} holds link syntax or control characters: {}", what, text));
  return {};
}

}  // namespace wiki
