// The health report's three forms and its strict reader.
#include "wiki_engine/records/health.h"

#include <gtest/gtest.h>

#include <string>

namespace wiki {
namespace {

// The readers tested here take text, so a message ends with the line and column where reading
// stopped.
struct Case {
  std::string input;
  std::string message;
};

// Serves as the expected output and, with one key inserted, as reader input; the keys stand in the
// order the writer emits them.
constexpr char kEmptyReport[] =
    "{\"dead_refs\":[],\"orphans\":[],\"duplicate_anchors\":[],\"ambiguous_links\":[],"
    "\"unanchored_pages\":[],\"flagged_blocks\":[],\"rejected_blocks\":[]}";

// Fills five of the seven lists; orphans and rejected_blocks stay empty, so the tests see full and
// empty lists side by side.
WikiHealthReport sample_report() {
  WikiHealthReport report;
  report.dead_refs.push_back(
      {"b-1", "pages/a.md", 3, "missing.md", RefKind::PageLink, "[[missing]]"});
  report.ambiguous_links.push_back(
      {"b-2", "pages/a.md", 4, "x", {"concepts/x.md", "pages/x.md"}, "[[x]]"});
  report.duplicate_anchors.push_back({"b-dup", {{"pages/a.md", 1}, {"pages/b.md", 12}}});
  Block block;
  block.id = "b-3";
  block.page_id = "pages/a.md";
  block.content = "flagged text";
  // Positional initialisation: the values follow the member order of BlockMeta, with {} for an
  // unset optional. Reordering the members would shift the values or stop the build.
  block.meta = BlockMeta{"b-3", Provenance::LlmGenerated,    {}, {}, {},
                         0.9f,  VerificationStatus::Flagged, {}, {}, {},
                         5};
  report.flagged_blocks.push_back(block);
  Page page;
  page.id = "pages/a.md";
  page.title = "A";
  report.unanchored_pages.push_back(page);
  return report;
}

TEST(HealthReportJson, EmptyReportWritesSevenEmptyLists) {
  std::string text;
  write_health_report_json(WikiHealthReport{}, text);
  EXPECT_EQ(text, kEmptyReport);
  auto back = health_report_from_json(text);
  ASSERT_TRUE(back.ok()) << back.error();
  EXPECT_TRUE(back->dead_refs.empty());
  ASSERT_TRUE(health_report_from_json("[[],[],[],[],[],[],[]]").ok());
}

TEST(HealthReportJson, TextRoundTripIsStable) {
  std::string text;
  write_health_report_json(sample_report(), text);
  auto back = health_report_from_json(text);
  ASSERT_TRUE(back.ok()) << back.error();
  // Writing the record that was read and comparing the two texts covers nested blocks and pages in
  // one step; a field the reader lost would come back with its default and differ.
  std::string again;
  write_health_report_json(*back, again);
  EXPECT_EQ(again, text);
  EXPECT_EQ(back->duplicate_anchors[0].locations[1], (AnchorLocation{"pages/b.md", 12}));
  EXPECT_EQ(back->flagged_blocks[0].meta->confidence, 0.9f);
  // The direct writer prints the float as 0.9, short but enough to read the same float back; the
  // value form has 0.8999999761581421 instead.
  EXPECT_NE(text.find("\"confidence\":0.9,"), std::string::npos) << text;
}

TEST(HealthReportJson, ValueFormSortsKeysAndWidensFloats) {
  const std::string text = to_json_text(health_report_to_value(sample_report()));
  // rfind with start 0 is a starts-with check: the value form begins with ambiguous_links, where
  // the direct text begins with dead_refs.
  EXPECT_EQ(text.rfind("{\"ambiguous_links\":", 0), 0u) << text;
  EXPECT_NE(text.find("],\"unanchored_pages\":[{"), std::string::npos) << text;
  EXPECT_NE(text.find("\"confidence\":0.8999999761581421"), std::string::npos) << text;
  EXPECT_EQ(to_json_text(dead_ref_to_value(sample_report().dead_refs[0])),
            "{\"kind\":\"page_link\",\"raw_text\":\"[[missing]]\",\"src_block_id\":\"b-1\","
            "\"src_line\":3,\"src_page\":\"pages/a.md\",\"target\":\"missing.md\"}");
  EXPECT_EQ(to_json_text(anchor_location_to_value({"pages/a.md", 12})),
            "{\"line\":12,\"page\":\"pages/a.md\"}");
  std::string direct;
  write_ambiguous_link_json(sample_report().ambiguous_links[0], direct);
  EXPECT_EQ(direct,
            "{\"src_block_id\":\"b-2\",\"src_page\":\"pages/a.md\",\"src_line\":4,\"target\":\"x\","
            "\"candidates\":[\"concepts/x.md\",\"pages/x.md\"],\"raw_text\":\"[[x]]\"}");
}

TEST(HealthReportJson, ReaderIsStrict) {
  // A missing field is noticed at the closing brace, so {} reports column 2. A duplicate is
  // reported at the end of the second key, before its value is read: column 27 is the quote that
  // closes the second dead_refs.
  const Case reports[] = {
      {"{\"dead_refs\":[]}", "missing field `orphans` at line 1 column 16"},
      {"{}", "missing field `dead_refs` at line 1 column 2"},
      {"[[],[],[],[],[],[]]",
       "invalid length 6, expected struct WikiHealthReport with 7 elements at line 1 column 19"},
      {"{\"dead_refs\":[],\"dead_refs\":[]}", "duplicate field `dead_refs` at line 1 column 27"},
      {"null", "invalid type: null, expected struct WikiHealthReport at line 1 column 4"},
  };
  for (const Case& c : reports) {
    auto r = health_report_from_json(c.input);
    ASSERT_FALSE(r.ok()) << c.input;
    EXPECT_EQ(r.error(), c.message) << c.input;
  }
  // A count added by another writer is skipped.
  std::string extra = kEmptyReport;
  // Position 1 is just behind the opening brace.
  extra.insert(1, "\"total\":3,");
  EXPECT_TRUE(health_report_from_json(extra).ok());

  // Ends right after the colon of src_line, at column 87, so a case supplies the number and the
  // brace. The column in a message is that of the number's last digit: -1 ends at 89, and
  // 4294967296, one above the u32 maximum, at 97.
  const std::string dead =
      "{\"src_block_id\":\"b\",\"src_page\":\"p\",\"target\":\"t\","
      "\"raw_text\":\"r\",\"kind\":\"tag\",\"src_line\":";
  EXPECT_TRUE(dead_ref_from_json(dead + "0}").ok());
  const Case dead_refs[] = {
      {dead + "-1}", "invalid value: integer `-1`, expected u32 at line 1 column 89"},
      {dead + "4294967296}",
       "invalid value: integer `4294967296`, expected u32 at line 1 column 97"},
      {"{\"kind\":\"link\"}",
       "unknown variant `link`, expected one of `block_ref`, `page_link`, `embed`, `tag`, "
       "`heading`, `media` at line 1 column 14"},
  };
  for (const Case& c : dead_refs) {
    auto r = dead_ref_from_json(c.input);
    ASSERT_FALSE(r.ok()) << c.input;
    EXPECT_EQ(r.error(), c.message) << c.input;
  }
  EXPECT_EQ(anchor_location_from_json("[\"p\"]").error(),
            "invalid length 1, expected struct AnchorLocation with 2 elements at line 1 column 5");
  EXPECT_EQ(duplicate_anchor_from_json("{\"id\":\"x\",\"locations\":null}").error(),
            "invalid type: null, expected a sequence at line 1 column 26");
  EXPECT_EQ(ambiguous_link_from_json("[]").error(),
            "invalid length 0, expected struct AmbiguousLink with 6 elements at line 1 column 2");
}

}  // namespace
}  // namespace wiki
