#include "wiki_engine/parser/front_matter.h"

#include <string>
#include <vector>

#include "wiki_engine/util/lines.h"
#include "wiki_engine/util/unicode.h"

namespace wiki {

FrontMatter split_front_matter(std::string_view text) {
  FrontMatter result;
  result.body = text;

  const std::vector<std::string_view> lines = split_lines(text);
  if (lines.empty() || trim_unicode(lines[0]) != "---") return result;
  size_t close = 0;
  for (size_t i = 1; i < lines.size(); ++i) {
    if (trim_unicode(lines[i]) == "---") {
      close = i;
      break;
    }
  }
  if (close == 0) return result;

  std::string yaml;
  for (size_t i = 1; i < close; ++i) {
    if (i > 1) yaml += '\n';
    yaml.append(lines[i]);
  }
  result.value = yaml_to_json(yaml).value_or(JsonValue());
  // The body starts after the closing line's line feed; the closing line
  // is a view into `text`, so only its "\r\n" or "\n" lies between.
  size_t body_start = static_cast<size_t>(lines[close].data() - text.data()) + lines[close].size();
  if (body_start < text.size() && text[body_start] == '\r') ++body_start;
  if (body_start < text.size()) ++body_start;
  result.body = text.substr(body_start);
  result.line_count = static_cast<uint32_t>(close + 1);
  return result;
}

}  // namespace wiki
