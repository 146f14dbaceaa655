#include "wiki_engine/util/unicode.h"

#include <cstdint>
#include <cstring>

namespace wiki {
namespace {

// Decodes one UTF-8 sequence at text[i]. Returns the number of bytes of the
// longest valid prefix (a maximal subpart) and sets `ok` when it forms a
// whole scalar value.
size_t decode_at(std::string_view text, size_t i, char32_t& cp, bool& ok) {
  const auto b0 = static_cast<uint8_t>(text[i]);
  ok = false;
  if (b0 < 0x80) {
    cp = b0;
    ok = true;
    return 1;
  }
  size_t need;
  char32_t value;
  uint8_t lo = 0x80, hi = 0xBF;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    need = 1;
    value = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    need = 2;
    value = b0 & 0x0F;
    if (b0 == 0xE0) lo = 0xA0;
    if (b0 == 0xED) hi = 0x9F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    need = 3;
    value = b0 & 0x07;
    if (b0 == 0xF0) lo = 0x90;
    if (b0 == 0xF4) hi = 0x8F;
  } else {
    return 1;
  }
  size_t n = 1;
  for (; n <= need; ++n) {
    if (i + n >= text.size()) return n;
    const auto b = static_cast<uint8_t>(text[i + n]);
    if (b < lo || b > hi) return n;
    lo = 0x80;
    hi = 0xBF;
    value = (value << 6) | (b & 0x3F);
  }
  cp = value;
  ok = true;
  return n;
}

// Length of the white-space character that ends at text[end), or 0.
size_t trailing_space_len(std::string_view text, size_t end) {
  for (size_t len = 1; len <= 4 && len <= end; ++len) {
    const size_t start = end - len;
    const auto b = static_cast<uint8_t>(text[start]);
    if ((b & 0xC0) == 0x80) continue;  // continuation byte: look further back
    char32_t cp;
    bool ok;
    const size_t n = decode_at(text, start, cp, ok);
    return (ok && n == len && is_unicode_whitespace(cp)) ? len : 0;
  }
  return 0;
}

// Where the run of ASCII starting at `i` ends, read eight bytes at a time;
// may stop a few bytes short of the run's end, never past it.
size_t skip_ascii_words(std::string_view bytes, size_t i) {
  constexpr uint64_t kHighBits = 0x8080808080808080ULL;
  uint64_t word;
  while (i + sizeof word <= bytes.size()) {
    std::memcpy(&word, bytes.data() + i, sizeof word);
    if (word & kHighBits) break;
    i += sizeof word;
  }
  return i;
}

}  // namespace

bool is_unicode_whitespace(char32_t cp) {
  return (cp >= 0x09 && cp <= 0x0D) || cp == 0x20 || cp == 0x85 || cp == 0xA0 || cp == 0x1680 ||
         (cp >= 0x2000 && cp <= 0x200A) || cp == 0x2028 || cp == 0x2029 || cp == 0x202F ||
         cp == 0x205F || cp == 0x3000;
}

std::string_view trim_unicode(std::string_view text) {
  size_t begin = 0;
  while (begin < text.size()) {
    char32_t cp;
    bool ok;
    const size_t n = decode_at(text, begin, cp, ok);
    if (!ok || !is_unicode_whitespace(cp)) break;
    begin += n;
  }
  size_t end = text.size();
  while (end > begin) {
    const size_t n = trailing_space_len(text, end);
    if (n == 0) break;
    end -= n;
  }
  return text.substr(begin, end - begin);
}

std::vector<std::string_view> split_unicode_whitespace(std::string_view text) {
  std::vector<std::string_view> runs;
  size_t run_start = std::string_view::npos;
  size_t i = 0;
  while (i < text.size()) {
    char32_t cp;
    bool ok;
    const size_t n = decode_at(text, i, cp, ok);
    if (ok && is_unicode_whitespace(cp)) {
      if (run_start != std::string_view::npos)
        runs.push_back(text.substr(run_start, i - run_start));
      run_start = std::string_view::npos;
    } else if (run_start == std::string_view::npos) {
      run_start = i;
    }
    i += n;
  }
  if (run_start != std::string_view::npos) runs.push_back(text.substr(run_start));
  return runs;
}

bool is_utf8(std::string_view bytes) {
  size_t i = 0;
  while (i < bytes.size()) {
    // ASCII runs are most of any text here.
    i = skip_ascii_words(bytes, i);
    if (i == bytes.size()) break;
    char32_t cp;
    bool ok;
    i += decode_at(bytes, i, cp, ok);
    if (!ok) return false;
  }
  return true;
}

std::string utf8_lossy(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  size_t i = 0;
  while (i < bytes.size()) {
    char32_t cp;
    bool ok;
    const size_t n = decode_at(bytes, i, cp, ok);
    if (ok) {
      out.append(bytes.substr(i, n));
    } else {
      out += "\xEF\xBF\xBD";
    }
    i += n;
  }
  return out;
}

std::string_view utf8_prefix(std::string_view text, size_t max_chars) {
  size_t end = 0;
  for (size_t count = 0; end < text.size() && count < max_chars; ++count) {
    char32_t cp;
    bool ok;
    end += decode_at(text, end, cp, ok);
  }
  return text.substr(0, end);
}

}  // namespace wiki
