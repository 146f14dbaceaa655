// The search commands in process: how the search text reaches the engine,
// the symbols path of the unified search, and every argument error.
#include "wiki_commands/search_commands.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "run_command.h"
#include "search_text.h"
#include "support/index_fixture.h"
#include "wiki_engine/indexer/page_upsert.h"
#include "wiki_engine/json/value.h"
#include "wiki_engine/records/upsert_outcome.h"
#include "wiki_engine/util/unicode_words.h"

namespace wiki {
namespace {

TEST(SearchText, FullTextPhrase) {
  struct Case {
    const char* text;
    std::optional<std::string> want;
  };
  // The text is trimmed, put in quotes and its own quotes doubled, so 5" becomes "5""" and a lone
  // quote becomes four. A blank text gives no phrase at all, which lets the caller tell "no text"
  // from a phrase.
  for (const Case& c :
       {Case{"  two words  ", "\"two words\""}, Case{"5\"", "\"5\"\"\""}, Case{"\"", "\"\"\"\""},
        Case{" \t\n", std::nullopt}, Case{"", std::nullopt}}) {
    EXPECT_EQ(to_fts_phrase(c.text), c.want) << c.text;
  }
}

TEST(SearchText, LongestWordAndSymbols) {
  struct Case {
    const char* text;
    std::optional<std::string> longest;
    bool symbols;
  };
  // On equal length the first word wins, as with foo, bar and baz. The three Chinese characters
  // take nine bytes and would beat abcd if bytes were counted. An underscore belongs to a word, so
  // snake_case stays whole and holds no symbol.
  const Case cases[] = {
      {"TCP/IP", "TCP", true},
      {"foo-bar baz", "foo", true},
      {"\u4e2d\u6587\u5b57-abcd", "abcd", true},  // characters, not bytes
      {"+++", std::nullopt, true},
      {"snake_case word", "snake_case", false},
      {"two  words", "words", false},
      {"\u00dcber\u00a0alles", "alles", false},  // no-break space is white space
      {"x\u00bd2", "x\u00bd2", false},           // a vulgar fraction is a number
      {"", std::nullopt, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(longest_search_word(c.text), c.longest) << c.text;
    // White space is not a symbol: two words with blanks between them answer false, while "+++"
    // answers true although it has no word.
    EXPECT_EQ(has_non_word_chars(c.text), c.symbols) << c.text;
  }
}

// Lets the tests write requests as JSON text and reduces replies to block contents or page ids.
// The run() here hides the one of CommandFixture.
class SearchCommands : public testing::CommandFixture {
 protected:
  SearchCommands() : CommandFixture(search_command_entries()) {}

  // Writes a page file and indexes it.
  void page(const std::string& rel, const std::string& text) {
    // The write has to come first, since upsert_page indexes the file at the path it returns. The
    // assertion ends just this helper; the test goes on after a failure.
    auto indexed = upsert_page(index(), write(rel, text));
    ASSERT_TRUE(indexed.ok()) << indexed.error().display();
  }

  // The arguments as JSON text, as a client sends them.
  std::string run(std::string_view name, const std::string& arguments) const {
    // Qualified because the name run alone would find this method again.
    return CommandFixture::run(name, JsonValue::parse(arguments));
  }
  JsonValue json(std::string_view name, const std::string& arguments) const {
    return run_json(name, JsonValue::parse(arguments));
  }

  // The contents of the block hits of a reply: a list, or the blocks of a
  // unified result.
  std::vector<std::string> hit_contents(std::string_view name, const std::string& arguments) {
    // hits refers into reply, so reply must stay a local that outlives the loop.
    JsonValue reply = json(name, arguments);
    const JsonValue& hits = reply.is_object() ? reply["blocks"] : reply;
    std::vector<std::string> out;
    for (const JsonValue& hit : hits) out.push_back(hit["block"]["content"]);
    return out;
  }

  std::vector<std::string> page_ids(const std::string& arguments) {
    std::vector<std::string> out;
    // Kept in a variable because, before C++23, a loop over a member of a temporary would run
    // after the temporary is gone.
    const JsonValue reply = json("wiki_search_unified", arguments);
    for (const JsonValue& page : reply["pages"]) out.push_back(page["id"]);
    return out;
  }
};

TEST_F(SearchCommands, ArgumentErrorsNameTheKeyAndTheFault) {
  struct Case {
    const char* command;
    const char* arguments;
    const char* shown;
  };
  // A query may come as an object or as an array of its fields in order, six for SearchQuery and
  // eight for UnifiedSearchQuery. Too few elements are reported with the expected number, too many
  // just as too many. The limit 4294967296 is one above the largest 32-bit value, and 20.5 is a
  // wrong type rather than a wrong value.
  const Case cases[] = {
      {"wiki_search", "{}",
       "invalid args `query` for command `wiki_search`: command wiki_search missing required key "
       "query"},
      {"wiki_search", R"({"query":null})",
       "invalid args `query` for command `wiki_search`: invalid type: null, expected struct "
       "SearchQuery"},
      {"wiki_query", R"({"query":5})",
       "invalid args `query` for command `wiki_query`: invalid type: integer `5`, expected struct "
       "SearchQuery"},
      {"wiki_search", R"({"query":[null,null,null,null,null]})",
       "invalid args `query` for command `wiki_search`: invalid length 5, expected struct "
       "SearchQuery with 6 elements"},
      {"wiki_search", R"({"query":[null,null,null,null,null,null,null]})",
       "invalid args `query` for command `wiki_search`: invalid length 7, expected fewer elements "
       "in array"},
      {"wiki_search_unified", R"({"query":[null,null,null,null,null,null]})",
       "invalid args `query` for command `wiki_search_unified`: invalid length 6, expected struct "
       "UnifiedSearchQuery with 8 elements"},
      {"wiki_search_unified", R"({"query":"text"})",
       "invalid args `query` for command `wiki_search_unified`: invalid type: string \"text\", "
       "expected struct UnifiedSearchQuery"},
      {"wiki_search", R"({"query":{"limit":-1}})",
       "invalid args `query` for command `wiki_search`: invalid value: integer `-1`, expected u32"},
      {"wiki_search", R"({"query":{"limit":4294967296}})",
       "invalid args `query` for command `wiki_search`: invalid value: integer `4294967296`, "
       "expected u32"},
      {"wiki_search", R"({"query":{"limit":20.5}})",
       "invalid args `query` for command `wiki_search`: invalid type: floating point `20.5`, "
       "expected u32"},
      {"wiki_search", R"({"query":{"fts":5}})",
       "invalid args `query` for command `wiki_search`: invalid type: integer `5`, expected a "
       "string"},
      {"wiki_search", R"({"query":{"tags":["a",1]}})",
       "invalid args `query` for command `wiki_search`: invalid type: integer `1`, expected a "
       "string"},
      {"wiki_search", R"({"query":{"tags":{}}})",
       "invalid args `query` for command `wiki_search`: invalid type: map, expected a sequence"},
      {"wiki_search", R"({"query":{"property":{"value":"x"}}})",
       "invalid args `query` for command `wiki_search`: missing field `key`"},
      {"wiki_search", R"({"query":{"property":["k"]}})",
       "invalid args `query` for command `wiki_search`: invalid length 1, expected struct "
       "PropertyFilter with 2 elements"},
      {"wiki_search", R"({"query":{"property":5}})",
       "invalid args `query` for command `wiki_search`: invalid type: integer `5`, expected "
       "struct PropertyFilter"},
      {"wiki_search", R"({"query":{"kind":"Heading"}})",
       "invalid args `query` for command `wiki_search`: unknown variant `Heading`, expected one "
       "of `heading`, `paragraph`, `list_item`, `code`, `quote`, `table`, `image`, `math`"},
      {"wiki_search", R"({"query":{"kind":{}}})",
       "invalid args `query` for command `wiki_search`: invalid value: map, expected map with a "
       "single key"},
      {"wiki_search_unified", R"({"query":{"include_pages":"yes"}})",
       "invalid args `query` for command `wiki_search_unified`: invalid type: string \"yes\", "
       "expected a boolean"},
      // The first wrong member by key order is the one reported.
      {"wiki_search_unified", R"({"query":{"limit":"x","fts":1}})",
       "invalid args `query` for command `wiki_search_unified`: invalid type: integer `1`, "
       "expected a string"},
      {"wiki_query_properties", "{}",
       "invalid args `filters` for command `wiki_query_properties`: command "
       "wiki_query_properties missing required key filters"},
      {"wiki_query_properties", R"({"filters":{"key":"k"}})",
       "invalid args `filters` for command `wiki_query_properties`: invalid type: map, expected "
       "a sequence"},
      {"wiki_query_properties", R"({"filters":[5]})",
       "invalid args `filters` for command `wiki_query_properties`: invalid type: integer `5`, "
       "expected struct PropertyFilter"},
      {"wiki_query_properties", R"({"filters":[{"value":"v"}]})",
       "invalid args `filters` for command `wiki_query_properties`: missing field `key`"},
      {"wiki_query_properties", R"({"filters":[["k",null,null]]})",
       "invalid args `filters` for command `wiki_query_properties`: invalid length 3, expected "
       "fewer elements in array"},
  };
  for (const Case& c : cases) {
    // The table leaves out the "error: " that run_command puts before a failure.
    EXPECT_EQ(run(c.command, c.arguments), std::string("error: ") + c.shown) << c.arguments;
  }
}

TEST_F(SearchCommands, RequestFormsThatDecode) {
  // A property line belongs to the paragraph before it and is no block of its own: alpha gets k =
  // v and beta gets k = w.
  page("pages/a.md", "alpha\n\nk:: v\n\nbeta\n\nk:: w\n");
  // Newest first, given the times set in the next line.
  const std::vector<std::string> all = {"beta", "alpha"};
  // Blocks indexed together may share a time, which would leave their order open. The row id gives
  // them distinct times, with the later block as the newer one.
  exec("UPDATE blocks SET updated_at = rowid");
  EXPECT_EQ(hit_contents("wiki_search", R"({"query":{}})"), all);
  EXPECT_EQ(hit_contents("wiki_search", R"({"query":[null,null,null,null,null,null]})"), all);
  // A kind may be written as a map with the variant as its single key, which means the same as the
  // plain string "paragraph".
  EXPECT_EQ(hit_contents("wiki_search", R"({"query":{"kind":{"paragraph":null},"limit":1}})"),
            std::vector<std::string>{"beta"});
  // Both blocks have the key k, but no page is of kind "x". The filters are joined, so nothing is
  // left.
  EXPECT_EQ(hit_contents("wiki_search", R"({"query":{"property":["k",null],"page_kind":"x"}})"),
            std::vector<std::string>{});
  EXPECT_EQ(hit_contents("wiki_search", R"({"query":{"property":{"key":"k","value":"v"}}})"),
            std::vector<std::string>{"alpha"});
  EXPECT_EQ(hit_contents("wiki_search_unified",
                         R"({"query":[null,null,null,null,null,null,false,null]})"),
            all);
  // An empty list of filters finds nothing, rather than each block there is.
  EXPECT_EQ(run("wiki_query_properties", R"({"filters":[]})"), "[]");
  // One filter as an object and one as an array. A null value asks just for the key, which alpha
  // has too, so finding beta alone shows that both filters must hold.
  const JsonValue found =
      json("wiki_query_properties", R"({"filters":[{"key":"k","value":"w"},["k",null]]})");
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0]["content"], "beta");
  EXPECT_EQ(found[0]["properties"], JsonValue::parse(R"([["k","w"]])"));
}

TEST_F(SearchCommands, SearchHandsTheTextOverAsOnePhrase) {
  // The blocks are chosen against a search by single words: "apple red" has the same words in the
  // other order, the third has a quote that needs doubling, and the last consists of words that
  // are operators in a full-text query.
  page("pages/a.md", "red apple\n\napple red\n\nsize 5\" wide\n\nAND OR NOT\n");
  // Fixes which blocks are the newest for the blank text below, where no score decides the order.
  exec("UPDATE blocks SET updated_at = rowid");
  for (const char* command : {"wiki_search", "wiki_query"}) {
    EXPECT_EQ(hit_contents(command, R"({"query":{"fts":"  red apple "}})"),
              std::vector<std::string>{"red apple"});
    // Sent without the doubling, the quote would open a phrase that never ends.
    EXPECT_EQ(hit_contents(command, R"({"query":{"fts":"5\""}})"),
              std::vector<std::string>{"size 5\" wide"});
    // Matches as an ordinary word because it arrives inside quotes.
    EXPECT_EQ(hit_contents(command, R"({"query":{"fts":"NOT"}})"),
              std::vector<std::string>{"AND OR NOT"});
    // A blank text is no text: the newest blocks, by the filters alone.
    EXPECT_EQ(hit_contents(command, R"({"query":{"fts":"  ","limit":2}})"),
              (std::vector<std::string>{"AND OR NOT", "size 5\" wide"}));
  }
  const JsonValue hit = json("wiki_search", R"({"query":{"fts":"wide"}})")[0];
  // A full-text hit has a score below zero, so a sort by relevance must not assume positive
  // numbers. Its highlights are an empty array and not null.
  EXPECT_LT(hit["score"].get<double>(), 0.0);
  EXPECT_EQ(hit["highlights"], JsonValue::array());
}

TEST_F(SearchCommands, UnifiedSearchWithSymbolsMatchesTheWholeText) {
  // The page has the joined text in one block and each half alone in another, so a search by
  // either word would find too much.
  page("pages/net.md", "# Network\n\nthe tcp/ip stack\n\ntcp alone\n\nip alone\n");
  // Here the text stands just in the front matter, so this can be a page hit but not a block hit.
  page("pages/proto.md", "---\nproto: TCP/IP\n---\n\n# Proto\n\nplain\n");
  // Both words share a block but are not joined by the slash, so it must stay out of the result
  // for TCP/IP.
  page("pages/other.md", "# Other\n\ntcp and ip apart\n\nsum a +++ b\n\nfoo-bar baz\n");
  page("pages/de.md", "# De\n\nkein \u00e4rger-test hier\n");
  // Case is ignored, while the slash has to match.
  EXPECT_EQ(hit_contents("wiki_search_unified", R"({"query":{"fts":"TCP/IP"}})"),
            (std::vector<std::string>{"the tcp/ip stack"}));
  // The net page is absent although one of its blocks holds the text: the pages are matched by
  // their own data, not by the contents of their blocks.
  EXPECT_EQ(page_ids(R"({"query":{"fts":"tcp/IP"}})"), std::vector<std::string>{"pages/proto.md"});
  // There is no word here to look up in the word index, as longest_search_word gives nothing for
  // "+++", and the block must be found all the same.
  EXPECT_EQ(hit_contents("wiki_search_unified", R"({"query":{"fts":"+++"}})"),
            std::vector<std::string>{"sum a +++ b"});
  EXPECT_EQ(hit_contents("wiki_search_unified", R"({"query":{"fts":"Foo-Bar baz"}})"),
            std::vector<std::string>{"foo-bar baz"});
  // Ignoring case goes beyond ASCII. In a raw string the compiler leaves the escape alone, and the
  // JSON parser turns it into the capital letter.
  EXPECT_EQ(hit_contents("wiki_search_unified", R"({"query":{"fts":"\u00c4RGER-Test"}})"),
            std::vector<std::string>{"kein \u00e4rger-test hier"});
  // The text reaches across the parts of a match text only by their line
  // feed.
  EXPECT_TRUE(page_ids(R"({"query":{"fts":"network pages/"}})").empty());
  // The \\n is a JSON escape and arrives as a line feed. It joins the end of the title to the
  // start of the page id; with a space in its place, as above, nothing matches.
  EXPECT_EQ(page_ids(R"({"query":{"fts":"network\npages/net"}})"),
            std::vector<std::string>{"pages/net.md"});
  // Each half of the result can be turned off. Both requests use a text that has a hit in that
  // half, so an empty list comes from the flag.
  EXPECT_TRUE(page_ids(R"({"query":{"fts":"TCP/IP","include_pages":false}})").empty());
  EXPECT_TRUE(
      hit_contents("wiki_search_unified", R"({"query":{"fts":"TCP/IP","include_blocks":false}})")
          .empty());
}

TEST_F(SearchCommands, UnifiedSearchWithSymbolsKeepsItsOwnLimit) {
  std::string text;
  // 320 matching blocks, more than the 300 that the largest request below gets back.
  for (int i = 0; i < 320; ++i) text += "x-y " + std::to_string(i) + "\n\n";
  page("pages/many.md", text);
  // Exactly three matches, for the step between a full result and one with more to come.
  page("pages/few.md", "a-b one\n\na-b two\n\na-b three\n");
  struct Case {
    const char* fts;
    const char* limit;
    size_t want;
    bool has_more;  // beyond the widest pool nothing more is told
  };
  // No limit means 50, 0 is raised to 1 and 1000 is cut to 300. At 300 has_more is false although
  // 20 further blocks match. With three matches a limit of 3 leaves nothing over, and a limit of 2
  // leaves one.
  for (const Case& c :
       {Case{"x-y", "null", 50, true}, Case{"x-y", "0", 1, true}, Case{"x-y", "7", 7, true},
        Case{"x-y", "1000", 300, false}, Case{"a-b", "3", 3, false}, Case{"a-b", "2", 2, true}}) {
    // The limit is put in as text, so that null can be sent as well as a number.
    const JsonValue result =
        json("wiki_search_unified", std::string(R"({"query":{"fts":")") + c.fts +
                                        R"(","include_pages":false,"limit":)" + c.limit + "}}");
    EXPECT_EQ(result["blocks"].size(), c.want) << c.fts << " " << c.limit;
    // The reply carries the limit that was applied and not the one asked for. It equals the number
    // of blocks here because no case asks for more than there are, once its limit is cut.
    EXPECT_EQ(result["limit"].get<size_t>(), c.want) << c.fts << " " << c.limit;
    EXPECT_EQ(result["has_more"].get<bool>(), c.has_more) << c.fts << " " << c.limit;
  }
}

TEST_F(SearchCommands, PlainUnifiedTextReachesTheEngineAsSent) {
  // Both paragraphs contain the two words, but just the first has them in the order searched for.
  page("pages/a.md", "# Heading\n\ntwo words here\n\nwords two\n");
  // The text is words and blanks alone, so has_non_word_chars is false for it and the symbols path
  // is not taken. The blanks around it must not spoil the match.
  EXPECT_EQ(hit_contents("wiki_search_unified", R"({"query":{"fts":"  two words  "}})"),
            std::vector<std::string>{"two words here"});
  // The words stand in a block and not in the title or the id, so the page itself is no hit.
  EXPECT_TRUE(page_ids(R"({"query":{"fts":"  two words  "}})").empty());
}

}  // namespace
}  // namespace wiki
