#include "edit/attachment_refs.h"

#include <algorithm>

namespace wiki {
namespace {

bool contains(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

// Characters that may go on a file name, so that a path next to them is
// part of a longer name. Bytes of non-ASCII characters count as such.
bool continues_file_name(char c) {
  const auto u = static_cast<unsigned char>(c);
  if (u >= 0x80) return true;
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  return c == '.' || c == '-' || c == '_' || c == '~' || c == '+';
}

// Whether a name goes on at `at`: a dot only when more of a name follows
// it, so that a sentence may end right after a path.
bool name_goes_on(std::string_view text, size_t at) {
  if (at == text.size() || !continues_file_name(text[at])) return false;
  if (text[at] != '.') return true;
  return at + 1 < text.size() && continues_file_name(text[at + 1]);
}

}  // namespace

bool attachment_is_referenced(std::string_view page_text, std::string_view relative_path,
                              std::string_view file_name) {
  if (contains(page_text, relative_path)) return true;
  std::string slashed(relative_path);
  std::replace(slashed.begin(), slashed.end(), '\\', '/');
  return contains(page_text, slashed) || contains(page_text, file_name);
}

std::string rewrite_attachment_path(std::string_view text, std::string_view old_path,
                                    std::string_view new_path) {
  if (old_path.empty()) return std::string(text);
  std::string out;
  out.reserve(text.size());
  size_t from = 0;
  for (size_t at = text.find(old_path); at != std::string_view::npos;
       at = text.find(old_path, at + 1)) {
    if (at < from) continue;  // inside the occurrence just replaced
    const size_t end = at + old_path.size();
    const bool starts = at == 0 || !continues_file_name(text[at - 1]);
    const bool ends = !name_goes_on(text, end);
    if (!starts || !ends) continue;
    out.append(text.substr(from, at - from));
    out.append(new_path);
    from = end;
  }
  out.append(text.substr(from));
  return out;
}

}  // namespace wiki
