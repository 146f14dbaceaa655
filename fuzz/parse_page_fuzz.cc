// libFuzzer target: any page text parses without a crash, a sanitizer report
// or a broken tree.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "wiki_engine/parser/page_parser.h"
#include "wiki_engine/util/unicode.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Callers hand the parser valid UTF-8, as page indexing does.
  std::string text = wiki::utf8_lossy(std::string_view(reinterpret_cast<const char*>(data), size));
  wiki::ParsedPage page = wiki::parse_page(text);

  size_t lines = 1;
  for (char c : text) lines += c == '\n';
  std::map<std::optional<size_t>, uint32_t> next_position;
  bool unanchored = false;
  for (size_t i = 0; i < page.blocks.size(); ++i) {
    const wiki::ParsedBlock& b = page.blocks[i];
    check(!b.parent || *b.parent < i);
    check(b.position == next_position[b.parent]++);
    check(b.src_line >= 1 && b.src_line <= lines);
    check(b.id.size() == 10 && b.id.starts_with("b-"));
    check(b.heading_level.has_value() == (b.kind == wiki::BlockKind::Heading));
    check(b.media_path.has_value() == (b.kind == wiki::BlockKind::Image));
    unanchored |= !b.anchored;
  }
  check(unanchored == page.has_unanchored_blocks);
  return 0;
}
