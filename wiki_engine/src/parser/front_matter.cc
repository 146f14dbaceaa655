#include "wiki_engine/parser/front_matter.h"

#include <string>
#include <vector>

#include "wiki_engine/util/unicode.h"

namespace wiki {
namespace {

// One line of the text, without its line feed and a carriage return before it.
std::string_view line_body(std::string_view line) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

}  // namespace

FrontMatter split_front_matter(std::string_view text) {
  FrontMatter result;
  result.body = text;

  // Line starts, with the position after each line's line feed.
  std::vector<std::string_view> lines;
  std::vector<size_t> line_ends;  // one past the line feed, or text.size()
  size_t start = 0;
  while (start <= text.size()) {
    size_t lf = text.find('\n', start);
    if (lf == std::string_view::npos) {
      lines.push_back(line_body(text.substr(start)));
      line_ends.push_back(text.size());
      break;
    }
    lines.push_back(line_body(text.substr(start, lf - start)));
    line_ends.push_back(lf + 1);
    start = lf + 1;
  }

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
  result.body = text.substr(line_ends[close]);
  result.line_count = static_cast<uint32_t>(close + 1);
  return result;
}

}  // namespace wiki
