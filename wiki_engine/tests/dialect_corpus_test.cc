// The shared corpus of sample pages (tests/dialect_corpus, format in its
// README.md), read by the engine: the parser gives exactly the blocks each
// case expects, and anchoring the page leaves every anchored block as it
// was and leaves nothing for a second run.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "edit/block_lines.h"
#include "support/block_fixture.h"
#include "wiki_engine/edit/block_edits.h"
#include "wiki_engine/json/reader.h"
#include "wiki_engine/parser/page_parser.h"
#include "wiki_engine/records/enums.h"
#include "wiki_engine/util/lines.h"

namespace wiki {
namespace {

namespace fs = std::filesystem;

struct CorpusCase {
  std::string name;
  std::string page;  // the .md file, byte for byte
  std::string expected;
};

std::string read_or_empty(const fs::path& file) {
  auto bytes = read_file_bytes(file);
  return bytes.ok() ? *bytes : std::string();
}

// Every "<name>.md" of the folder but the README, by name.
std::vector<CorpusCase> corpus_cases() {
  std::vector<CorpusCase> cases;
  for (const fs::directory_entry& entry : fs::directory_iterator(DIALECT_CORPUS_DIR)) {
    const fs::path& file = entry.path();
    if (file.extension() != ".md" || file.filename() == "README.md") continue;
    const std::string name = file.stem().string();
    cases.push_back(
        {name, read_or_empty(file), read_or_empty(file.parent_path() / (name + ".engine.json"))});
  }
  std::sort(cases.begin(), cases.end(),
            [](const CorpusCase& a, const CorpusCase& b) { return a.name < b.name; });
  return cases;
}

// The block's own lines, 1-based: from the line its construct begins on to
// the last non-blank line before its first child or the next block.
std::pair<size_t, size_t> own_lines(const ParsedPage& parsed, const ParsedBlock& block,
                                    const std::vector<std::string>& lines) {
  LineSpan span = *block_line_span(parsed.blocks, block.id, false);
  span.end = std::min(span.end, lines.size());
  size_t last = span.first;
  for (size_t i = span.first; i < span.end; ++i) {
    if (!is_blank_line(lines[i])) last = i;
  }
  return {span.first + 1, last + 1};
}

JsonValue engine_blocks(const ParsedPage& parsed, std::string_view page) {
  const std::vector<std::string> lines = collect_owned_lines(page);
  JsonValue out = JsonValue::array();
  for (const ParsedBlock& block : parsed.blocks) {
    const auto [first, last] = own_lines(parsed, block, lines);
    JsonValue b = JsonValue::object();
    b["kind"] = std::string(to_text(block.kind));
    b["content"] = block.content;
    b["id"] = block.anchored ? JsonValue(block.id) : JsonValue(nullptr);
    b["parent"] = block.parent ? JsonValue(*block.parent) : JsonValue(nullptr);
    b["lines"] = JsonValue::array({first, last});
    out.push_back(std::move(b));
  }
  return out;
}

// What must survive anchoring byte for byte: an anchored block's kind,
// content and own source lines (line ends aside: a rewrite writes "\n").
struct AnchoredBlock {
  std::string kind;
  std::string content;
  std::string source;
};

std::map<std::string, AnchoredBlock> anchored_blocks(std::string_view page) {
  const ParsedPage parsed = parse_page(page);
  const std::vector<std::string> lines = collect_owned_lines(page);
  std::map<std::string, AnchoredBlock> out;
  for (const ParsedBlock& block : parsed.blocks) {
    if (!block.anchored) continue;
    const auto [first, last] = own_lines(parsed, block, lines);
    std::string source;
    for (size_t i = first - 1; i < last && i < lines.size(); ++i) source += lines[i] + "\n";
    out[block.id] = {std::string(to_text(block.kind)), block.content, source};
  }
  return out;
}

TEST(DialectCorpus, HoldsCases) {
  const std::vector<CorpusCase> cases = corpus_cases();
  EXPECT_GE(cases.size(), 20u);
  for (const CorpusCase& c : cases) EXPECT_FALSE(c.expected.empty()) << c.name << ".engine.json";
}

TEST(DialectCorpus, TheParserGivesTheExpectedBlocks) {
  for (const CorpusCase& c : corpus_cases()) {
    SCOPED_TRACE(c.name);
    auto expected = parse_json(c.expected);
    if (!expected.ok()) {
      ADD_FAILURE() << c.name << ".engine.json: " << expected.error();
      continue;
    }
    const JsonValue actual = engine_blocks(parse_page(c.page), c.page);
    EXPECT_EQ(actual, *expected) << c.name;
  }
}

class DialectCorpusAnchoring : public testing::BlockFixture {};

TEST_F(DialectCorpusAnchoring, KeepsAnchoredBlocksAndASecondRunWritesNothing) {
  for (const CorpusCase& c : corpus_cases()) {
    SCOPED_TRACE(c.name);
    const std::string page_id = "pages/" + c.name + ".md";
    page(page_id, c.page);
    auto added = assign_anchors(index(), page_id);
    ASSERT_TRUE(added.ok()) << c.name << ": " << added.error().display();
    const std::string once = text(page_id);
    if (added->empty()) {
      EXPECT_EQ(once, c.page) << c.name << ": nothing added, yet written";
    }

    const std::map<std::string, AnchoredBlock> after = anchored_blocks(once);
    for (const auto& [id, before] : anchored_blocks(c.page)) {
      auto it = after.find(id);
      ASSERT_NE(it, after.end()) << c.name << ": " << id << " lost its anchor in\n" << once;
      EXPECT_EQ(it->second.kind, before.kind) << c.name << ": " << id;
      EXPECT_EQ(it->second.content, before.content) << c.name << ": " << id;
      EXPECT_EQ(it->second.source, before.source) << c.name << ": " << id;
    }
    // An anchor written where the parser does not read it would leave its
    // block unanchored, and the next run would write another.
    for (const std::string& id : *added) {
      EXPECT_TRUE(after.count(id)) << c.name << ": " << id << " is no block's anchor in\n" << once;
    }
    auto second = assign_anchors(index(), page_id);
    ASSERT_TRUE(second.ok()) << c.name << ": " << second.error().display();
    EXPECT_TRUE(second->empty()) << c.name << ": a second run added " << second->size();
    EXPECT_EQ(text(page_id), once) << c.name;
  }
}

}  // namespace
}  // namespace wiki
