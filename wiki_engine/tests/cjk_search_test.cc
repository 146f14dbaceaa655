// Chinese and Japanese text in the block search: a run of CJK characters
// finds the blocks that hold it anywhere, as a substring, beside the other
// words of the query; and the index of those runs follows every change of
// the blocks.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/block_fixture.h"
#include "wiki_engine/indexer/rescan.h"
#include "wiki_engine/query/block_search.h"
#include "wiki_engine/query/fts_query.h"
#include "wiki_engine/query/unified_search.h"
#include "wiki_engine/records/reindex_report.h"
#include "wiki_engine/records/search.h"
#include "wiki_engine/util/cjk_text.h"

namespace wiki {
namespace {

using Texts = std::vector<std::string>;

class CjkSearch : public testing::BlockFixture {
 protected:
  void SetUp() override {
    BlockFixture::SetUp();
    page("pages/zh.md",
         "这个文件很大 ^b-aaaaaaa1\n\n"
         "文件 ^b-aaaaaaa2\n\n"
         "文 件 ^b-aaaaaaa3\n\n"
         "件文 ^b-aaaaaaa4\n\n"
         "打开数据库文件 graph ^b-aaaaaaa5\n\n"
         "graph alone ^b-aaaaaaa6\n");
    page("pages/ja.md",
         "圧縮ファイルを開く ^b-bbbbbbb1\n\n"
         "ファイル。圧縮 ^b-bbbbbbb2\n\n"
         "ファイ ル ^b-bbbbbbb3\n");
  }

  // The block search's hits of a full-text expression, best first.
  std::vector<SearchHit> hits(const std::string& fts) {
    SearchQuery query;
    query.fts = fts;
    query.limit = 100;
    auto found = search_blocks(index(), query);
    EXPECT_TRUE(found.ok()) << fts << ": " << found.error().display();
    return found.ok() ? *found : std::vector<SearchHit>();
  }

  // The contents of the hits of `words` as the unified search reads them,
  // sorted: the matching, not the rank.
  Texts found(const std::string& words) {
    Texts out;
    for (const SearchHit& hit : hits(*fts_terms(words))) out.push_back(hit.block.content);
    std::sort(out.begin(), out.end());
    return out;
  }
};

TEST_F(CjkSearch, ARunMatchesTheBlocksHoldingItAnywhere) {
  struct Case {
    const char* words;
    Texts contents;
  };
  const Case cases[] = {
      // Inside a sentence, alone; not across a space nor reversed.
      {"文件", {"打开数据库文件 graph", "文件", "这个文件很大"}},
      {"数据库", {"打开数据库文件 graph"}},
      {"库文", {"打开数据库文件 graph"}},
      {"这个文件很大", {"这个文件很大"}},
      // One character, wherever it stands in its run.
      {"件", {"件文", "打开数据库文件 graph", "文 件", "文件", "这个文件很大"}},
      {"大", {"这个文件很大"}},
      {"圧縮", {"ファイル。圧縮", "圧縮ファイルを開く"}},
      {"ファイル", {"ファイル。圧縮", "圧縮ファイルを開く"}},
      // Punctuation of the script ends a run.
      {"ル圧", {}},
      {"ファイルを", {"圧縮ファイルを開く"}},
      // Each run and each other word must match.
      {"文件 graph", {"打开数据库文件 graph"}},
      {"graph 数据 打开", {"打开数据库文件 graph"}},
      {"文件 ファイル", {}},
      {"龍", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(found(c.words), c.contents) << c.words;
}

TEST_F(CjkSearch, AWholePhraseIsSplitAtItsRuns) {
  const std::vector<SearchHit> found = hits(fts_phrase("数据库 graph"));
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].block.id, "b-aaaaaaa5");
  EXPECT_LT(found[0].score, 0.0);
}

// bm25 over what matched: the short block that is all the word comes
// before the longer ones that hold it among other characters.
TEST_F(CjkSearch, HitsAreRankedByBm25) {
  const std::vector<SearchHit> found = hits(*fts_terms("文件"));
  ASSERT_EQ(found.size(), 3u);
  EXPECT_EQ(found[0].block.content, "文件");
  for (size_t i = 1; i < found.size(); ++i) EXPECT_LE(found[i - 1].score, found[i].score);
}

// A query of runs and other words ranks the blocks that match both by the
// sum of their two bm25 ranks, as a join of the two tables' matches reads
// them, and a filter of the unified search keeps only the blocks it names.
TEST_F(CjkSearch, MixedQueriesRankBySumOfBothRanks) {
  page("pages/mixed.md",
       "文件 graph graph ^b-ccccccc1\n\n"
       "文件文件 graph ^b-ccccccc2\n\n"
       "- 长长的一个文件 graph index ^b-ccccccc3\n\n"
       "graph 文 ^b-ccccccc4\n");
  Texts ranked;
  for (const SearchHit& hit : hits(*fts_terms("文件 graph"))) {
    ranked.push_back(hit.block.id + " " + std::to_string(hit.score));
  }
  Texts joined;
  append_lines(joined,
               "SELECT f.block_id || ' ' || printf('%f', c.s + w.s) FROM "
               "(SELECT rowid, bm25(fts_cjk) AS s FROM fts_cjk WHERE fts_cjk MATCH '\"文件\"') c "
               "JOIN (SELECT rowid, bm25(fts) AS s FROM fts WHERE fts MATCH '\"graph\"') w "
               "ON w.rowid = c.rowid JOIN fts f ON f.rowid = c.rowid ORDER BY c.s + w.s, c.rowid");
  EXPECT_EQ(ranked, joined);
  EXPECT_EQ(ranked.size(), 4u);

  UnifiedSearchQuery query;
  query.fts = "文件 graph";
  query.kind = BlockKind::ListItem;
  auto result = search_unified(index(), query);
  ASSERT_TRUE(result.ok()) << result.error().display();
  Texts kept;
  for (const SearchHit& hit : result->blocks) kept.push_back(hit.block.id);
  EXPECT_EQ(kept, Texts{"b-ccccccc3"});
}

TEST_F(CjkSearch, AwkwardQueriesAreAnswered) {
  const std::string long_run(5000 / 5, 'x');
  std::string five_thousand;
  for (int i = 0; i < 5000; ++i) five_thousand += i % 2 ? "文" : "件";
  for (const std::string& words :
       {std::string("文件\" OR (graph"), std::string("NEAR(文件 graph)"), std::string("文*"),
        std::string("graph:文件"), five_thousand, std::string("文件") + long_run}) {
    UnifiedSearchQuery query;
    query.fts = words;
    auto result = search_unified(index(), query);
    EXPECT_TRUE(result.ok()) << words.substr(0, 40) << ": " << result.error().display();
  }
  EXPECT_EQ(found(five_thousand), Texts{});
}

// A run past the index's reach is looked up by its start and then read
// whole in the text of each match.
TEST_F(CjkSearch, ALongRunIsMatchedWhole) {
  std::string start;
  for (int i = 0; i < 40; ++i) start += "文件";
  page("pages/long.md", start + "甲乙 ^b-ddddddd1\n\n" + start + "丙丁 ^b-ddddddd2\n");
  EXPECT_EQ(found(start + "甲"), Texts{start + "甲乙"});
  EXPECT_EQ(found(start + "丙丁 " + start), Texts{start + "丙丁"});
  EXPECT_EQ(found(start + "乙"), Texts{});
  EXPECT_EQ(found(start).size(), 2u);
}

TEST(CjkText, RunsAreHanAndKanaLettersOnly) {
  struct Case {
    const char* text;
    std::vector<std::string> runs;
  };
  const Case cases[] = {
      {"abc", {}},
      {"文件", {"文件"}},
      {"ファイル、圧縮。", {"ファイル", "圧縮"}},
      {"データー々", {"データー々"}},
      {"x文y件z", {"文", "件"}},
      {"한국어", {}},
      {"ｱｲｳ・ｴ", {"ｱｲｳ", "ｴ"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> runs;
    std::string whole;
    for (const CjkPiece& piece : cjk_pieces(c.text)) {
      if (piece.cjk) runs.emplace_back(piece.text);
      whole += piece.text;
    }
    EXPECT_EQ(runs, c.runs) << c.text;
    EXPECT_EQ(whole, c.text);
    EXPECT_EQ(has_cjk(c.text), !c.runs.empty()) << c.text;
  }
}

TEST(FullTextSplit, PhrasesGiveUpTheirRunsOtherExpressionsStayWhole) {
  struct Case {
    const char* expression;
    std::optional<std::string> words;
    std::optional<std::string> runs;
  };
  const Case cases[] = {
      {R"("graph")", R"("graph")", std::nullopt},
      {R"("文件")", std::nullopt, R"("文件")"},
      {R"("文")", std::nullopt, R"("文"*)"},
      {R"("a 文件 b" "c""d")", R"("a " " b" "c""d")", R"("文件")"},
      {R"("文件。" "件")", std::nullopt, R"("文件" "件"*)"},
      {R"("x" OR "文件")", R"("x" OR "文件")", std::nullopt},
      {R"("文件"*)", R"("文件"*)", std::nullopt},
      {R"(文件)", R"(文件)", std::nullopt},
  };
  for (const Case& c : cases) {
    const FullTextMatch match = split_full_text(c.expression);
    EXPECT_EQ(match.words, c.words) << c.expression;
    EXPECT_EQ(match.runs, c.runs) << c.expression;
  }
}

// The runs index follows the blocks: an edit, a new page, a page gone and
// a rebuild of the whole index.
TEST_F(CjkSearch, TheIndexFollowsEveryChangeOfTheBlocks) {
  page("pages/zh.md", "这个目录很大 ^b-aaaaaaa1\n\ngraph 文件 ^b-aaaaaaa6\n");
  EXPECT_EQ(found("文件"), (Texts{"graph 文件"}));
  EXPECT_EQ(found("目录"), (Texts{"这个目录很大"}));
  page("pages/more.md", "更多文件 ^b-ccccccc1\n");
  EXPECT_EQ(found("文件"), (Texts{"graph 文件", "更多文件"}));
  exec("DELETE FROM pages WHERE id = 'pages/more.md'");
  EXPECT_EQ(found("文件"), (Texts{"graph 文件"}));
  exec("UPDATE blocks SET content = 'plain now' WHERE id = 'b-aaaaaaa6'");
  EXPECT_EQ(found("文件"), Texts{});
  exec("UPDATE blocks SET content = '新的文件' WHERE id = 'b-aaaaaaa6'");
  EXPECT_EQ(found("文件"), (Texts{"新的文件"}));

  // The rebuild reads the files again: the page deleted above is back.
  auto rebuilt = rebuild_index(index());
  ASSERT_TRUE(rebuilt.ok()) << rebuilt.error().display();
  EXPECT_EQ(found("文件"), (Texts{"graph 文件", "更多文件"}));
  EXPECT_EQ(found("圧縮"), (Texts{"ファイル。圧縮", "圧縮ファイルを開く"}));
  EXPECT_EQ(found("很"), (Texts{"这个目录很大"}));
}

}  // namespace
}  // namespace wiki
