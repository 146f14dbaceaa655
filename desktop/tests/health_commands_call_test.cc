// The health commands driven through `diduraziv call`: what each answers on
// an empty wiki and on one with findings, the orphan limit's argument
// errors, and an engine failure as its display text.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/call_wiki.h"
#include "wiki_engine/json/value.h"

namespace wiki {
namespace {

// Tests write page files into a wiki with write_outside, run one command at a time and compare its
// reply, as exact text through ok or parsed through json. Exact text pins key order as well as
// values; the parsed form serves where single fields or counts matter. Refusals go through fails,
// and call is used directly where the exit code or standard error is checked. Expected numbers
// follow from the anchors and links in the pages each test writes, so editing a page's text means
// recounting its blocks, links and orphans.
class HealthCommandsCall : public testing::CallWiki {
 protected:
  JsonValue json(const std::string& command, const std::string& arguments = "") const {
    return JsonValue::parse(ok(command, arguments));
  }

  // Keeps the reply's order, so comparing the result with a vector also checks the order. Passing
  // another key, such as "target" for dead links, reads that field instead.
  std::vector<std::string> ids(const JsonValue& list, const char* key = "id") const {
    std::vector<std::string> out;
    for (const JsonValue& item : list) out.push_back(item[key]);
    return out;
  }
};

TEST_F(HealthCommandsCall, AnEmptyWikiAnswersEmptyListsAndZeroCounts) {
  EXPECT_EQ(ok("wiki_health"),
            R"({"dead_refs":[],"orphans":[],"duplicate_anchors":[],"ambiguous_links":[],)"
            R"("unanchored_pages":[],"flagged_blocks":[],"rejected_blocks":[]})");
  EXPECT_EQ(ok("wiki_stats"),
            R"({"pages":0,"blocks":0,"refs":0,"dead_refs":0,"unanchored_pages":0,)"
            R"("daily":0,"concepts":0,"sources":0,"generic":0,"raw":0})");
  for (const char* command : {"wiki_dead_refs", "wiki_orphans", "wiki_duplicate_anchors",
                              "wiki_ambiguous_links", "wiki_unanchored_pages"}) {
    EXPECT_EQ(ok(command), "[]") << command;
  }
}

TEST_F(HealthCommandsCall, EachCommandAnswersItsFinding) {
  // Six blocks come from these pages: five anchored ones and "loose line", which has no anchor.
  // Three links do too: [[Nowhere]], the block link to b-aaaaaaaa and [[alpha]].
  write_outside("pages/a.md", "# Alpha ^b-aaaaaaaa\n\nsee [[Nowhere]] ^b-bbbbbbbb\n");
  write_outside("concepts/alpha.md", "# alpha ^b-cccccccc\n\nloose line\n");
  write_outside("daily/2024-01-01.md", "[[pages/a#^b-aaaaaaaa]] or [[alpha]] ^b-dddddddd\n");
  write_outside("raw/r.md", "kept ^b-eeeeeeee\n");

  EXPECT_EQ(ok("wiki_dead_refs"),
            R"([{"src_block_id":"b-bbbbbbbb","src_page":"pages/a.md","src_line":3,)"
            R"("target":"Nowhere","kind":"page_link","raw_text":"[[Nowhere]]"}])");
  // The target "alpha" fits concepts/alpha.md, and it fits pages/a.md only through that page's
  // heading "Alpha", so headings count as names and case is ignored.
  const JsonValue ambiguous = json("wiki_ambiguous_links");
  ASSERT_EQ(ambiguous.size(), 1u);
  EXPECT_EQ(ambiguous[0]["src_block_id"], "b-dddddddd");
  EXPECT_EQ(ambiguous[0]["target"], "alpha");
  // Sorted first, so the test does not depend on the order in which candidates are listed.
  std::vector<std::string> candidates = ambiguous[0]["candidates"];
  std::sort(candidates.begin(), candidates.end());
  EXPECT_EQ(candidates, (std::vector<std::string>{"concepts/alpha.md", "pages/a.md"}));
  EXPECT_EQ(ids(json("wiki_unanchored_pages")), std::vector<std::string>{"concepts/alpha.md"});
  // Only the block link to b-aaaaaaaa saves a block from being an orphan: 6 - 1 = 5. The page link
  // [[alpha]] saves none, and the block in the raw folder counts like the others.
  std::vector<std::string> orphans = ids(json("wiki_orphans"));
  EXPECT_EQ(orphans.size(), 5u);  // every block but the one linked into
  EXPECT_EQ(std::count(orphans.begin(), orphans.end(), "b-aaaaaaaa"), 0);

  // The report holds the same findings.
  const JsonValue report = json("wiki_health");
  EXPECT_EQ(report["dead_refs"], json("wiki_dead_refs"));
  EXPECT_EQ(report["duplicate_anchors"], json("wiki_duplicate_anchors"));
  EXPECT_EQ(report["unanchored_pages"], json("wiki_unanchored_pages"));
  EXPECT_EQ(report["orphans"].size(), 5u);
  EXPECT_EQ(report["ambiguous_links"].size(), 1u);

  const JsonValue stats = json("wiki_stats");
  // One page lies in each of four folders, and sources has none. The ambiguous link is among the
  // three refs but is not counted as dead.
  EXPECT_EQ(stats["pages"], 4);
  EXPECT_EQ(stats["blocks"], 6);
  EXPECT_EQ(stats["refs"], 3);
  EXPECT_EQ(stats["dead_refs"], 1);
  EXPECT_EQ(stats["unanchored_pages"], 1);
  EXPECT_EQ(stats["daily"], 1);
  EXPECT_EQ(stats["concepts"], 1);
  EXPECT_EQ(stats["generic"], 1);
  EXPECT_EQ(stats["raw"], 1);
  EXPECT_EQ(stats["sources"], 0);
}

TEST_F(HealthCommandsCall, OrphanLimitDefaultsToAHundredAndGoesUnchangedOtherwise) {
  std::string text;
  // The blank line after each line makes it a block of its own. That gives 150 unlinked blocks,
  // enough to show the default cutting the list.
  for (int i = 0; i < 150; ++i) text += "line " + std::to_string(i) + "\n\n";
  write_outside("pages/many.md", text);
  EXPECT_EQ(json("wiki_orphans").size(), 100u);
  // An explicit null acts like a missing limit, while 0 is a real limit that yields an empty list.
  // A limit of 5000 is not cut back to a hundred, so all 150 come back.
  EXPECT_EQ(json("wiki_orphans", R"({"limit":null})").size(), 100u);
  EXPECT_EQ(json("wiki_orphans", R"({"limit":5000})").size(), 150u);
  EXPECT_EQ(ok("wiki_orphans", R"({"limit":0})"), "[]");
  // The report's orphans stay at a hundred.
  EXPECT_EQ(json("wiki_health")["orphans"].size(), 100u);
}

TEST_F(HealthCommandsCall, WrongArgumentTypesAreRefusedOrIgnored) {
  struct Case {
    const char* arguments;
    const char* detail;
  };
  // The first two values lie just outside the u32 range of 0 to 4294967295. The others have the
  // wrong type, and the message names the type received.
  const Case cases[] = {
      {R"({"limit":-1})", "invalid value: integer `-1`, expected u32"},
      {R"({"limit":4294967296})", "invalid value: integer `4294967296`, expected u32"},
      {R"({"limit":2.5})", "invalid type: floating point `2.5`, expected u32"},
      {R"({"limit":"5"})", R"(invalid type: string "5", expected u32)"},
      {R"({"limit":true})", "invalid type: boolean `true`, expected u32"},
      {R"({"limit":[1]})", "invalid type: sequence, expected u32"},
      {R"({"limit":{}})", "invalid type: map, expected u32"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(fails("wiki_orphans", c.arguments),
              std::string("invalid args `limit` for command `wiki_orphans`: ") + c.detail)
        << c.arguments;
  }
  // The commands without arguments ignore whatever comes with the call.
  for (const char* command : {"wiki_health", "wiki_dead_refs", "wiki_ambiguous_links",
                              "wiki_unanchored_pages", "wiki_duplicate_anchors", "wiki_stats"}) {
    // The string limit is one that wiki_orphans refuses, so exit code 0 shows that these commands
    // never check it.
    testing::Finished r = call(command, R"({"limit":"x","page":5})");
    EXPECT_EQ(r.exit_code, 0) << command << ": " << r.err;
  }
}

// A page file that is not valid UTF-8 is left out of the scans that read the
// files, and named in a warning; everything else is computed.
TEST_F(HealthCommandsCall, APageFileThatIsNotTextIsSkippedAndNamed) {
  write_outside("pages/a.md", "fine ^b-aaaaaaaa\n");
  write_outside("pages/b.md", "copy ^b-aaaaaaaa\n\n[[Nowhere]]\n");
  // The byte E9 followed by a space is not valid UTF-8. The file carries the same anchor as the
  // other two, so a scan that read it anyway would list a third location.
  write_outside("pages/bad.md", "caf\xE9 ^b-aaaaaaaa\n");
  const std::string warning =
      "duplicate anchor scan skipped pages/bad.md: stream did not contain valid UTF-8";
  const std::string found = R"([{"id":"b-aaaaaaaa","locations":[{"page":"pages/a.md","line":1},)"
                            R"({"page":"pages/b.md","line":1}]}])";
  // Requires the warning on each call made through it, so the fix command and the scan after it
  // must report the skipped file again.
  auto answer = [&](const char* command, const std::string& arguments = "") {
    testing::Finished r = call(command, arguments);
    EXPECT_EQ(r.exit_code, 0) << command << ": " << r.err;
    EXPECT_NE(r.err.find(warning), std::string::npos) << command << ": " << r.err;
    return JsonValue::parse(r.out);
  };
  EXPECT_EQ(answer("wiki_duplicate_anchors"), JsonValue::parse(found));
  const JsonValue report = answer("wiki_health");
  EXPECT_EQ(report["duplicate_anchors"], JsonValue::parse(found));
  EXPECT_EQ(ids(report["dead_refs"], "target"), std::vector<std::string>{"Nowhere"});

  // The first location, in pages/a.md, keeps the anchor and the copy in pages/b.md gets a new id,
  // hence one change. The unreadable file must keep its bytes even though it holds the anchor.
  const JsonValue fixed = answer("wiki_fix_duplicate_anchor", R"({"anchor":"b-aaaaaaaa"})");
  EXPECT_EQ(fixed["changed"], 1u);
  EXPECT_EQ(read_file("pages/a.md"), "fine ^b-aaaaaaaa\n");
  EXPECT_EQ(read_file("pages/bad.md"), "caf\xE9 ^b-aaaaaaaa\n");
  EXPECT_EQ(read_file("pages/b.md"),
            "copy ^" + std::string(fixed["new_ids"][0]) + "\n\n[[Nowhere]]\n");
  EXPECT_EQ(answer("wiki_duplicate_anchors"), JsonValue::array());
}

}  // namespace
}  // namespace wiki
