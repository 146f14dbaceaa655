/*
 * Pins the wording of WikiError in its two forms, display() for messages and debug() with kind and
 * fields spelled out, and checks how Result carries a value or an error. Errors are built by one
 * factory per kind, and as_wiki_error takes such a factory to turn a plain text failure into a
 * typed one. Texts are compared whole, so changing a prefix or a quote fails here.
 */
#include "wiki_engine/wiki_error.h"

#include <gtest/gtest.h>

namespace wiki {
namespace {

TEST(WikiError, DisplayTexts) {
  struct Case {
    WikiError error;
    const char* display;
  };
  // Candidates are printed as a quoted list, so a quote inside a name is escaped, and an empty
  // list still prints its brackets. JSON errors have no prefix of their own but appear under
  // "other".
  const Case cases[] = {
      {WikiError::io("disk full"), "io error: disk full"},
      {WikiError::sql("no such table: x"), "sqlite error: no such table: x"},
      {WikiError::pool("timed out waiting for connection"),
       "pool error: timed out waiting for connection"},
      {WikiError::parse("a.md", "bad"), "parse error in a.md: bad"},
      {WikiError::outside_root("/etc/x"), "path outside wiki root: /etc/x"},
      {WikiError::block_not_found("b-12345678"), "block not found: b-12345678"},
      {WikiError::page_not_found("pages/a.md"), "page not found: pages/a.md"},
      {WikiError::ambiguous_page("Foo", {"a/Foo.md", "b/Fo\"o.md"}),
       "ambiguous page: Foo -> [\"a/Foo.md\", \"b/Fo\\\"o.md\"]"},
      {WikiError::ref_cycle({}), "ref cycle detected: []"},
      {WikiError::migration("migration 2 failed: x"),
       "schema migration failed: migration 2 failed: x"},
      {WikiError::json("trailing characters at line 1 column 3"),
       "other: json: trailing characters at line 1 column 3"},
      // The model's and the import's texts reach the user in their own words.
      {WikiError::model("Wiki LLM provider not initialized"), "Wiki LLM provider not initialized"},
      {WikiError::import("source not found: /x"), "source not found: /x"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.error.display(), c.display);
}

TEST(WikiError, DebugForms) {
  EXPECT_EQ(WikiError::migration("migration 2 failed: dup").debug(),
            "Migration(\"migration 2 failed: dup\")");
  EXPECT_EQ(WikiError::parse("a.md", "x").debug(), "Parse { file: \"a.md\", msg: \"x\" }");
  EXPECT_EQ(WikiError::ambiguous_page("T", {"x"}).debug(),
            "AmbiguousPage { target: \"T\", candidates: [\"x\"] }");
  EXPECT_EQ(WikiError::model("busy").debug(), "Model(\"busy\")");
  EXPECT_EQ(WikiError::import("invalid file name").debug(), "Import(\"invalid file name\")");
}

TEST(WikiError, TextFailuresTakeTheKindTheStepNames) {
  // The factory is passed uncalled and receives the error text, which must come through unchanged
  // under the new kind.
  WikiResult<int> failed =
      as_wiki_error(Result<int, std::string>(failure(std::string("busy"))), WikiError::model);
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error().kind, WikiErrorKind::Model);
  EXPECT_EQ(failed.error().display(), "busy");
  // Successes pass through whichever factory is named, with or without a value.
  WikiResult<void> done = as_wiki_error(Result<void, std::string>(), WikiError::import);
  EXPECT_TRUE(done.ok());
  WikiResult<int> kept = as_wiki_error(Result<int, std::string>(7), WikiError::import);
  ASSERT_TRUE(kept.ok());
  EXPECT_EQ(*kept, 7);
}

TEST(Result, CarriesValueOrErrorEvenWhenTypesMatch) {
  // With equal types a bare string could mean either; it is taken as the value, and failure()
  // marks the error.
  Result<std::string, std::string> good = std::string("v");
  Result<std::string, std::string> bad = failure(std::string("e"));
  ASSERT_TRUE(good.ok());
  EXPECT_EQ(*good, "v");
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error(), "e");
}

}  // namespace
}  // namespace wiki
