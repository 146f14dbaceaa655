/*
 * Turns the raw bytes of an HTTP body into UTF-8 text. A byte order mark decides the encoding
 * first, then the charset named in the Content-Type value, and UTF-8 is the default. The label is
 * looked up in a table that leads to an ICU converter or to one of the few encodings handled here
 * directly. No error is reported: bytes that ICU cannot convert become U+FFFD, and when a
 * converter fails the body is read as UTF-8.
 */
#include "llm_http/http_body_text.h"

#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>
#include <unicode/unistr.h>

#include <array>
#include <memory>
#include <optional>

#include "wiki_engine/util/unicode.h"

namespace wiki {
namespace {

// The labels of each encoding, after ASCII lower-casing, and the name of
// the ICU converter that decodes it. Single-byte encodings ICU lacks
// (ISO-8859-16) fall back to UTF-8 with the unknown labels.
struct Encoding {
  const char* converter;
  const char* labels;  // space-separated
};

// This name and the next are not passed to ICU; decode recognises them and handles them itself.
constexpr const char* kReplacement = "replacement";
constexpr const char* kUserDefined = "x-user-defined";

// Labels must be in lower case and separated by one space, since the lookup lower-cases only the
// wanted label and compares whole words. The converter is not always the one the label names:
// "iso-8859-1" and "ascii" lead to windows-1252, which has printable characters such as the euro
// sign in the range 0x80 to 0x9F.
constexpr std::array kEncodings = {
    Encoding{"UTF-8", "unicode-1-1-utf-8 unicode11utf8 unicode20utf8 utf-8 utf8 x-unicode20utf8"},
    Encoding{"ibm-866", "866 cp866 csibm866 ibm866"},
    Encoding{"ISO-8859-2",
             "csisolatin2 iso-8859-2 iso-ir-101 iso8859-2 iso88592 iso_8859-2 iso_8859-2:1987 l2 "
             "latin2"},
    Encoding{"ISO-8859-3",
             "csisolatin3 iso-8859-3 iso-ir-109 iso8859-3 iso88593 iso_8859-3 iso_8859-3:1988 l3 "
             "latin3"},
    Encoding{"ISO-8859-4",
             "csisolatin4 iso-8859-4 iso-ir-110 iso8859-4 iso88594 iso_8859-4 iso_8859-4:1988 l4 "
             "latin4"},
    Encoding{"ISO-8859-5",
             "csisolatincyrillic cyrillic iso-8859-5 iso-ir-144 iso8859-5 iso88595 iso_8859-5 "
             "iso_8859-5:1988"},
    Encoding{"ISO-8859-6",
             "arabic asmo-708 csiso88596e csiso88596i csisolatinarabic ecma-114 iso-8859-6 "
             "iso-8859-6-e iso-8859-6-i iso-ir-127 iso8859-6 iso88596 iso_8859-6 iso_8859-6:1987"},
    Encoding{"ISO-8859-7",
             "csisolatingreek ecma-118 elot_928 greek greek8 iso-8859-7 iso-ir-126 iso8859-7 "
             "iso88597 iso_8859-7 iso_8859-7:1987 sun_eu_greek"},
    Encoding{"ISO-8859-8",
             "csiso88598e csisolatinhebrew hebrew iso-8859-8 iso-8859-8-e iso-ir-138 iso8859-8 "
             "iso88598 iso_8859-8 iso_8859-8:1988 visual csiso88598i iso-8859-8-i logical"},
    Encoding{"ISO-8859-10", "csisolatin6 iso-8859-10 iso-ir-157 iso8859-10 iso885910 l6 latin6"},
    Encoding{"ISO-8859-13", "iso-8859-13 iso8859-13 iso885913"},
    Encoding{"ISO-8859-14", "iso-8859-14 iso8859-14 iso885914"},
    Encoding{"ISO-8859-15", "csisolatin9 iso-8859-15 iso8859-15 iso885915 iso_8859-15 l9"},
    Encoding{"KOI8-R", "cskoi8r koi koi8 koi8-r koi8_r"},
    Encoding{"KOI8-U", "koi8-ru koi8-u"},
    Encoding{"macintosh", "csmacintosh mac macintosh x-mac-roman"},
    Encoding{"windows-874", "dos-874 iso-8859-11 iso8859-11 iso885911 tis-620 windows-874"},
    Encoding{"windows-1250", "cp1250 windows-1250 x-cp1250"},
    Encoding{"windows-1251", "cp1251 windows-1251 x-cp1251"},
    Encoding{"windows-1252",
             "ansi_x3.4-1968 ascii cp1252 cp819 csisolatin1 ibm819 iso-8859-1 iso-ir-100 "
             "iso8859-1 iso88591 iso_8859-1 iso_8859-1:1987 l1 latin1 us-ascii windows-1252 "
             "x-cp1252"},
    Encoding{"windows-1253", "cp1253 windows-1253 x-cp1253"},
    Encoding{"windows-1254",
             "cp1254 csisolatin5 iso-8859-9 iso-ir-148 iso8859-9 iso88599 iso_8859-9 "
             "iso_8859-9:1989 l5 latin5 windows-1254 x-cp1254"},
    Encoding{"windows-1255", "cp1255 windows-1255 x-cp1255"},
    Encoding{"windows-1256", "cp1256 windows-1256 x-cp1256"},
    Encoding{"windows-1257", "cp1257 windows-1257 x-cp1257"},
    Encoding{"windows-1258", "cp1258 windows-1258 x-cp1258"},
    Encoding{"x-mac-cyrillic", "x-mac-cyrillic x-mac-ukrainian"},
    // GBK labels decode as gb18030, its superset.
    Encoding{"GB18030",
             "chinese csgb2312 csiso58gb231280 gb2312 gb_2312 gb_2312-80 gbk iso-ir-58 x-gbk "
             "gb18030"},
    Encoding{"Big5-HKSCS", "big5 big5-hkscs cn-big5 csbig5 x-x-big5"},
    Encoding{"EUC-JP", "cseucpkdfmtjapanese euc-jp x-euc-jp"},
    Encoding{"ISO-2022-JP", "csiso2022jp iso-2022-jp"},
    Encoding{"windows-31j",
             "csshiftjis ms932 ms_kanji shift-jis shift_jis sjis windows-31j x-sjis"},
    Encoding{"windows-949",
             "cseuckr csksc56011987 euc-kr iso-ir-149 korean ks_c_5601-1987 ks_c_5601-1989 "
             "ksc5601 ksc_5601 windows-949"},
    Encoding{kReplacement,
             "csiso2022kr hz-gb-2312 iso-2022-cn iso-2022-cn-ext iso-2022-kr replacement"},
    Encoding{"UTF-16BE", "unicodefffe utf-16be"},
    Encoding{"UTF-16LE", "csunicode iso-10646-ucs-2 ucs-2 unicode unicodefeff utf-16 utf-16le"},
    Encoding{kUserDefined, "x-user-defined"},
};

bool is_ascii_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

std::string_view trim_ascii(std::string_view s) {
  while (!s.empty() && is_ascii_space(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_ascii_space(s.back())) s.remove_suffix(1);
  return s;
}

// Changes A to Z only and ignores the locale, so a label compares the same way on every system.
std::string ascii_lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// The charset parameter of a Content-Type value, unquoted; none without one.
std::optional<std::string> charset_parameter(std::string_view content_type) {
  // The media type before the first semicolon is skipped. Without a semicolon there are no
  // parameters and the loop does not run.
  size_t at = content_type.find(';');
  while (at != std::string_view::npos) {
    std::string_view rest = content_type.substr(at + 1);
    const size_t next = rest.find(';');
    // For the last parameter next is npos, and substr then takes all that is left.
    std::string_view parameter = trim_ascii(rest.substr(0, next));
    const size_t equals = parameter.find('=');
    if (equals != std::string_view::npos &&
        ascii_lower(trim_ascii(parameter.substr(0, equals))) == "charset") {
      std::string_view value = trim_ascii(parameter.substr(equals + 1));
      // The length check keeps a lone quotation mark from counting as both the opening and the
      // closing one.
      if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
        value = value.substr(1, value.size() - 2);
      }
      // The first charset parameter wins, even when its value is empty; the label lookup then
      // finds nothing and UTF-8 is used.
      return std::string(value);
    }
    // next counts from the start of rest, which begins one past at. In "a;b;charset=x" at is 1 and
    // next is 1, so the new at is 3, the second semicolon.
    at = next == std::string_view::npos ? next : at + 1 + next;
  }
  return std::nullopt;
}

const Encoding* encoding_for_label(std::string_view label) {
  const std::string wanted = ascii_lower(trim_ascii(label));
  if (wanted.empty()) return nullptr;
  for (const Encoding& encoding : kEncodings) {
    std::string_view labels = encoding.labels;
    while (!labels.empty()) {
      const size_t space = labels.find(' ');
      // The whole label has to match, so "utf" does not find "utf-8". For the last label space is
      // npos and substr returns the remainder.
      if (labels.substr(0, space) == wanted) return &encoding;
      labels = space == std::string_view::npos ? std::string_view() : labels.substr(space + 1);
    }
  }
  return nullptr;
}

// ICU's own substitute is U+001A for some single-byte tables.
void substitute_replacement_character(const void*, UConverterToUnicodeArgs* args, const char*,
                                      int32_t, UConverterCallbackReason reason, UErrorCode* error) {
  // The reasons above UCNV_IRREGULAR are notices that the converter is being reset, closed or
  // cloned. They come with no faulty bytes, so nothing may be written for them.
  if (reason > UCNV_IRREGULAR) return;
  static const UChar kReplacementCharacter = 0xFFFD;
  *error = U_ZERO_ERROR;
  // The error arrives holding the conversion failure. It has to be cleared before this call, which
  // writes nothing while a failure is set, and the cleared value also tells ICU to carry on with
  // the next bytes.
  ucnv_cbToUWriteUChars(args, &kReplacementCharacter, 1, 0, error);
}

struct ConverterCloser {
  void operator()(UConverter* converter) const { ucnv_close(converter); }
};

// Returns none when ICU does not have the converter or the conversion fails as a whole. Single
// faulty sequences do not count as failure, because the callback replaces them.
std::optional<std::string> decode_with_icu(const char* converter_name, std::string_view bytes) {
  UErrorCode error = U_ZERO_ERROR;
  std::unique_ptr<UConverter, ConverterCloser> converter(ucnv_open(converter_name, &error));
  if (U_FAILURE(error)) return std::nullopt;
  // Must be set before the conversion below, or ICU's default substitute would end up in the text.
  ucnv_setToUCallBack(converter.get(), substitute_replacement_character, nullptr, nullptr, nullptr,
                      &error);
  if (U_FAILURE(error)) return std::nullopt;
  icu::UnicodeString text(bytes.data(), static_cast<int32_t>(bytes.size()), converter.get(), error);
  if (U_FAILURE(error)) return std::nullopt;
  std::string out;
  text.toUTF8String(out);
  return out;
}

// ASCII as is, the upper half onto U+F780..U+F7FF.
std::string decode_user_defined(std::string_view bytes) {
  std::string out;
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80) {
      out.push_back(c);
      continue;
    }
    // Written out as three UTF-8 bytes, which is the length for this whole range: 0x80 becomes
    // U+F780, bytes EF 9E 80, and 0xFF becomes U+F7FF, bytes EF 9F BF.
    const char32_t cp = 0xF780 + (byte - 0x80);
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
  return out;
}

std::string decode(const char* converter, std::string_view bytes) {
  const std::string_view name = converter;
  if (name == "UTF-8") return utf8_lossy(bytes);
  // Bodies in these encodings are not decoded at all: one U+FFFD stands for the entire content,
  // whatever its length.
  if (name == kReplacement) return bytes.empty() ? std::string() : std::string("\xEF\xBF\xBD");
  if (name == kUserDefined) return decode_user_defined(bytes);
  std::optional<std::string> decoded = decode_with_icu(converter, bytes);
  // The original bytes are decoded again from the start, so no partial ICU output is mixed in.
  return decoded ? *std::move(decoded) : utf8_lossy(bytes);
}

}  // namespace

std::string http_body_text(std::string_view body, std::string_view content_type) {
  // The mark overrides the charset label and is cut off, so it does not appear in the text. A body
  // that starts with FF FE is read as UTF-16LE even when the header says utf-8.
  if (body.starts_with("\xEF\xBB\xBF")) return utf8_lossy(body.substr(3));
  if (body.starts_with("\xFF\xFE")) return decode("UTF-16LE", body.substr(2));
  if (body.starts_with("\xFE\xFF")) return decode("UTF-16BE", body.substr(2));
  const std::optional<std::string> label = charset_parameter(content_type);
  const Encoding* encoding = label ? encoding_for_label(*label) : nullptr;
  // A missing label and an unknown one are treated alike.
  return decode(encoding != nullptr ? encoding->converter : "UTF-8", body);
}

}  // namespace wiki
