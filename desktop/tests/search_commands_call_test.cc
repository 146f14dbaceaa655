// The search commands driven through `diduraziv call` on pages written
// through the command channel: each command's reply and its argument errors.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/call_wiki.h"
#include "wiki_engine/json/value.h"

namespace wiki {
namespace {

// Each test starts from the same two pages, whose written block ids let it name the hits it
// expects.
class SearchCommandsCall : public testing::CallWiki {
 protected:
  // The code block repeats "tomatoes" without an id of its own, and the "status" line, though set
  // apart by a blank line, counts as a property of the paragraph above it.
  void SetUp() override {
    write("concepts/garden.md",
          "---\nseason: spring\n---\n\n# Garden ^b-gggggggg\n\n"
          "tomatoes need sun #plants ^b-tttttttt\n\nstatus:: growing\n\n"
          "```\nwater(tomatoes)\n``` \n");
    write("pages/tools.md", "# Tools ^b-oooooooo\n\nthe C++ hoe ^b-hhhhhhhh\n");
  }

  // A fatal assertion leaves only this function, so a test that calls it runs on after a failed
  // write; one that fails during SetUp keeps the test body from running.
  void write(const std::string& page, const std::string& text) const {
    ASSERT_EQ(ok("wiki_write", JsonValue{{"page", page}, {"content", text}}.dump()), "null");
  }

  JsonValue json(const std::string& command, const std::string& arguments) const {
    return JsonValue::parse(ok(command, arguments));
  }

  // Keeps the order of the reply, so comparing the list checks the ranking along with the ids.
  static std::vector<std::string> hit_ids(const JsonValue& hits) {
    std::vector<std::string> ids;
    for (const JsonValue& hit : hits) ids.push_back(hit["block"]["id"]);
    return ids;
  }
};

TEST_F(SearchCommandsCall, SearchAndQueryAnswerRankedHits) {
  // Both commands must give the same answer to a text query.
  for (const char* command : {"wiki_search", "wiki_query"}) {
    const JsonValue hits = json(command, R"({"query":{"fts":"need sun"}})");
    ASSERT_EQ(hit_ids(hits), std::vector<std::string>{"b-tttttttt"}) << command;
    const JsonValue& hit = hits[0];
    EXPECT_EQ(hit["page_title"], "Garden");
    EXPECT_EQ(hit["page_kind"], "concept");
    EXPECT_EQ(hit["verification"], "unreviewed");
    EXPECT_EQ(hit["review_risk"], false);
    // Blocks below a heading are its children, the first at position 0.
    EXPECT_EQ(hit["parent_heading"], nullptr);
    EXPECT_EQ(hit["props_count"], 1);
    // The one reference is the tag #plants.
    EXPECT_EQ(hit["refs_count"], 1);
    // A text match scores below zero; the query by tag alone further down scores exactly 0.0.
    EXPECT_LT(hit["score"].get<double>(), 0.0);
    EXPECT_EQ(hit["highlights"], JsonValue::array());
  }
  // The reply's keys, in their order.
  const std::string reply = ok("wiki_search", R"({"query":{"tags":["plants"]}})");
  EXPECT_NE(reply.find(R"(,"page_title":"Garden","page_kind":"concept","verification":)"
                       R"("unreviewed","review_risk":false,"parent_heading":null,)"
                       R"("src_line":7,"props_count":1,"refs_count":1,"score":0.0,)"
                       R"("highlights":[]})"),
            std::string::npos)
      << reply;
}

TEST_F(SearchCommandsCall, UnifiedSearchAnswersPagesAndBlocks) {
  const JsonValue result = json("wiki_search_unified", R"({"query":{"fts":"garden"}})");
  ASSERT_EQ(result["pages"].size(), 1u);
  EXPECT_EQ(result["pages"][0]["id"], "concepts/garden.md");
  EXPECT_EQ(result["pages"][0]["frontmatter"], JsonValue::parse(R"({"season":"spring"})"));
  // Only the heading has the word in its text, yet the page's paragraph and code block are
  // answered too.
  EXPECT_EQ(result["blocks"].size(), 3u);
  // A text with symbols is matched whole.
  const JsonValue hoe = json("wiki_search_unified", R"({"query":{"fts":"c++ HOE"}})");
  EXPECT_EQ(hit_ids(hoe["blocks"]), std::vector<std::string>{"b-hhhhhhhh"});
  EXPECT_EQ(hoe["pages"], JsonValue::array());
  // With no match both lists are still there, empty, and a query that names no limit gets 50.
  EXPECT_EQ(ok("wiki_search_unified", R"({"query":{"fts":"nothing at all"}})"),
            R"({"pages":[],"blocks":[],"has_more":false,"limit":50,"next_limit":100})");
}

// A word of Chinese or Japanese text is found inside its sentence, by
// every search command, and no query of such text is an error.
TEST_F(SearchCommandsCall, ChineseAndJapaneseWordsAreFoundInsideTheirSentences) {
  write("pages/notes.md",
        "# 笔记 ^b-nnnnnnnn\n\n这个文件很大 ^b-ffffffff\n\n圧縮ファイルを開く tomatoes "
        "^b-jjjjjjjj\n");
  // An empty id list means the command succeeds and finds nothing.
  struct Case {
    const char* command;
    const char* fts;
    std::vector<std::string> ids;
  };
  const Case cases[] = {
      {"wiki_search", "文件", {"b-ffffffff"}}, {"wiki_query", "ファイル", {"b-jjjjjjjj"}},
      {"wiki_search", "大", {"b-ffffffff"}},   {"wiki_search", "tomatoes 圧縮", {"b-jjjjjjjj"}},
      {"wiki_search", "文件 tomatoes", {}},
  };
  // All words of a query must be in one block, in any order: "tomatoes 圧縮" finds the block that
  // has them the other way round, while "文件 tomatoes" finds none, as no block holds both. A single
  // character such as "大" is enough to match.
  for (const Case& c : cases) {
    const JsonValue query = {{"query", {{"fts", c.fts}}}};
    EXPECT_EQ(hit_ids(json(c.command, query.dump())), c.ids) << c.command << " " << c.fts;
  }
  const JsonValue unified = json("wiki_search_unified", R"({"query":{"fts":"文件"}})");
  EXPECT_EQ(hit_ids(unified["blocks"]), std::vector<std::string>{"b-ffffffff"});

  // Repeating two characters 2500 times makes a query of 5000 characters, 15000 bytes in UTF-8,
  // with no space to split it.
  std::string long_text;
  for (int i = 0; i < 2500; ++i) long_text += "文件";
  // An unclosed quote, a lone parenthesis, OR, a star and a colon could be read as search syntax;
  // here they must be taken as plain input. Only success is checked, not what is found.
  for (const std::string& fts : {std::string("件"), std::string("ファイル/tomatoes"),
                                 std::string("\"文件 OR (x"), std::string("文件*:"), long_text}) {
    for (const char* command : {"wiki_search", "wiki_search_unified"}) {
      const JsonValue query = {{"query", {{"fts", fts}}}};
      ok(command, query.dump());
    }
  }
}

TEST_F(SearchCommandsCall, PropertyQueryAnswersWholeBlocks) {
  // A filter may be an object with key and value or, as in the last call, a plain pair.
  const JsonValue blocks =
      json("wiki_query_properties", R"({"filters":[{"key":"status","value":"growing"}]})");
  ASSERT_EQ(blocks.size(), 1u);
  // The reply holds the blocks themselves, where a search hit keeps its block under "block".
  EXPECT_EQ(blocks[0]["id"], "b-tttttttt");
  EXPECT_EQ(blocks[0]["properties"], JsonValue::parse(R"([["status","growing"]])"));
  EXPECT_EQ(blocks[0]["refs"].size(), 1u);
  EXPECT_EQ(ok("wiki_query_properties", R"({"filters":[["status","wilting"]]})"), "[]");
}

TEST_F(SearchCommandsCall, WrongArgumentTypesAreRefused) {
  struct Case {
    const char* command;
    const char* arguments;
    const char* shown;
  };
  // The message names the top-level argument even when the wrong value lies deeper: a number for
  // include_blocks is reported against `query`. A missing argument has its own wording, and an
  // unknown kind is answered with the list of accepted ones.
  const Case cases[] = {
      {"wiki_search", R"({"query":"tomatoes"})",
       "invalid args `query` for command `wiki_search`: invalid type: string \"tomatoes\", "
       "expected struct SearchQuery"},
      {"wiki_query", R"({})",
       "invalid args `query` for command `wiki_query`: command wiki_query missing required key "
       "query"},
      {"wiki_search_unified", R"({"query":{"include_blocks":1}})",
       "invalid args `query` for command `wiki_search_unified`: invalid type: integer `1`, "
       "expected a boolean"},
      {"wiki_search_unified", R"({"query":{"kind":"section"}})",
       "invalid args `query` for command `wiki_search_unified`: unknown variant `section`, "
       "expected one of `heading`, `paragraph`, `list_item`, `code`, `quote`, `table`, `image`, "
       "`math`"},
      {"wiki_query_properties", R"({"filters":"status"})",
       "invalid args `filters` for command `wiki_query_properties`: invalid type: string "
       "\"status\", expected a sequence"},
      {"wiki_query_properties", R"({"filters":[{"key":1}]})",
       "invalid args `filters` for command `wiki_query_properties`: invalid type: integer `1`, "
       "expected a string"},
  };
  for (const Case& c : cases) EXPECT_EQ(fails(c.command, c.arguments), c.shown) << c.arguments;
}

}  // namespace
}  // namespace wiki
