// Review history entries and import records: which fields each form needs,
// the texts of refusals, and the row readers by position.
#include "wiki_engine/records/history.h"

#include <gtest/gtest.h>

#include <string>

#include "store/raw_imports_table.h"
#include "store/review_history_table.h"
#include "wiki_engine/sqlite/connection.h"

namespace wiki {
namespace {

struct Case {
  std::string input;
  std::string message;
};

// Expected output of the writer and also an element of the list read below. The note holds quotes,
// which must be escaped, and from_verification is unset, which is written as null.
constexpr char kFullEntry[] =
    "{\"id\":3,\"block_id\":\"b-1\",\"from_verification\":null,\"to_verification\":\"approved\","
    "\"reviewed_by\":\"ann\",\"reviewed_at\":20,\"note\":\"ok \\\"fine\\\"\",\"created_at\":21}";

TEST(ReviewHistoryEntryJson, WritesEveryKeyAndReadsItBack) {
  ReviewHistoryEntry entry{3, "b-1", std::nullopt, "approved", "ann", 20, "ok \"fine\"", 21};
  std::string text;
  write_review_history_entry_json(entry, text);
  EXPECT_EQ(text, kFullEntry);
  auto back = review_history_entry_from_json(text);
  ASSERT_TRUE(back.ok()) << back.error();
  EXPECT_EQ(*back, entry);
}

TEST(ReviewHistoryEntryJson, OptionalTextsAndFreeVerificationTexts) {
  // The verification fields are plain text here, not the enum: Mostly fine is kept as it is. The
  // keys come in another order than the writer's, an unknown key with a nested value is skipped,
  // and the three optional texts are left out.
  auto object = review_history_entry_from_json(
      "{\"created_at\":2,\"to_verification\":\"Mostly fine\",\"id\":-1,\"block_id\":\"b\","
      "\"reviewed_at\":1,\"extra\":[{}]}");
  ASSERT_TRUE(object.ok()) << object.error();
  EXPECT_EQ(object->id, -1);
  EXPECT_EQ(object->to_verification, "Mostly fine");
  EXPECT_FALSE(object->from_verification);
  EXPECT_FALSE(object->reviewed_by);
  EXPECT_FALSE(object->note);

  // In the array form an optional field still needs its place, so null stands for
  // from_verification, reviewed_by and note.
  auto array = review_history_entry_from_json("[1,\"b\",null,\"flagged\",null,5,null,6]");
  ASSERT_TRUE(array.ok()) << array.error();
  EXPECT_EQ(array->to_verification, "flagged");
  EXPECT_EQ(array->created_at, 6);

  auto list =
      review_history_entries_from_json(std::string("[") + kFullEntry + "," + kFullEntry + "]");
  ASSERT_TRUE(list.ok()) << list.error();
  EXPECT_EQ(list->size(), 2u);
}

TEST(ReviewHistoryEntryJson, Refusals) {
  // Required fields are checked once the object ends, so the column is that of the closing brace,
  // and an empty object names id, the first of them. Seven elements lack created_at, while a ninth
  // is reported at its own column, 37, as trailing characters. Null is refused for block_id
  // because it is not optional.
  const Case cases[] = {
      {"{\"id\":1,\"block_id\":\"b\",\"to_verification\":\"a\",\"created_at\":2}",
       "missing field `reviewed_at` at line 1 column 60"},
      {"{}", "missing field `id` at line 1 column 2"},
      {"[1,\"b\",null,\"flagged\",null,5,null]",
       "invalid length 7, expected struct ReviewHistoryEntry with 8 elements at line 1 column 34"},
      {"[1,\"b\",null,\"flagged\",null,5,null,6,7]", "trailing characters at line 1 column 37"},
      {"{\"id\":1.5}", "invalid type: floating point `1.5`, expected i64 at line 1 column 9"},
      {"{\"id\":1,\"block_id\":null}", "invalid type: null, expected a string at line 1 column 23"},
      {"\"entry\"",
       "invalid type: string \"entry\", expected struct ReviewHistoryEntry at line 1 column 7"},
      {"{\"id\":1,\"id\":2}", "duplicate field `id` at line 1 column 12"},
  };
  for (const Case& c : cases) {
    auto r = review_history_entry_from_json(c.input);
    ASSERT_FALSE(r.ok()) << c.input;
    EXPECT_EQ(r.error(), c.message) << c.input;
  }
}

TEST(RawImportRecordJson, AllFourFieldsRequired) {
  RawImportRecord record{"raw/20240101_000000_a.pdf", "/home/u/a.pdf", "ab12", 7};
  std::string text;
  write_raw_import_record_json(record, text);
  EXPECT_EQ(text,
            "{\"raw_path\":\"raw/20240101_000000_a.pdf\",\"source_path\":\"/home/u/a.pdf\","
            "\"content_hash\":\"ab12\",\"imported_at\":7}");
  auto back = raw_import_record_from_json(
      "{\"imported_at\":7,\"content_hash\":\"ab12\",\"x\":1,\"source_path\":\"/home/u/a.pdf\","
      "\"raw_path\":\"raw/20240101_000000_a.pdf\"}");
  ASSERT_TRUE(back.ok()) << back.error();
  EXPECT_EQ(*back, record);

  // A record without imported_at is refused in both forms, and null does not stand in for the
  // number.
  const Case cases[] = {
      {"{\"raw_path\":\"r\",\"source_path\":\"s\",\"content_hash\":\"h\"}",
       "missing field `imported_at` at line 1 column 53"},
      {"[\"r\",\"s\",\"h\"]",
       "invalid length 3, expected struct RawImportRecord with 4 elements at line 1 column 13"},
      {"[\"r\",\"s\",\"h\",null]", "invalid type: null, expected i64 at line 1 column 17"},
  };
  for (const Case& c : cases) {
    auto r = raw_import_record_from_json(c.input);
    ASSERT_FALSE(r.ok()) << c.input;
    EXPECT_EQ(r.error(), c.message) << c.input;
  }
}

// Columns without declared types so that a case can store any value.
class HistoryRows : public ::testing::Test {
 protected:
  // A fatal assertion in SetUp keeps the test body from running, so the tests can rely on an open
  // connection.
  void SetUp() override {
    auto conn = Connection::open(":memory:");
    ASSERT_TRUE(conn.ok());
    db_ = std::move(conn).value();
    ASSERT_TRUE(db_.exec("CREATE TABLE h (a, b, c, d, e, f, g, h);"
                         "CREATE TABLE r (a, b, c, d);")
                    .ok());
  }

  // Runs a select, moves to its first row and hands that row to the reader. The statement lives
  // until this function returns, so the reader has to finish with the row before then, and its
  // result must not refer to the statement.
  template <typename T>
  WikiResult<T> read(const std::string& select, WikiResult<T> (*reader)(const Row&)) {
    auto stmt = db_.prepare(select);
    EXPECT_TRUE(stmt.ok()) << select;
    // The row holds data only after a step that found one.
    EXPECT_TRUE(*stmt->step()) << select;
    return reader(stmt->row());
  }

  Connection db_;
};

TEST_F(HistoryRows, ReadByPositionWhateverTheColumnNames) {
  // The selects name no table and give no aliases, so the columns have no useful names; what
  // counts is their order.
  auto entry =
      read("SELECT 4, 'b-1', NULL, 'approved', 'ann', 10, NULL, 11", review_history_entry_from_row);
  ASSERT_TRUE(entry.ok()) << entry.error().display();
  EXPECT_EQ(*entry,
            (ReviewHistoryEntry{4, "b-1", std::nullopt, "approved", "ann", 10, std::nullopt, 11}));
  auto record = read("SELECT 'raw/a', 'a', 'h', 3", raw_import_record_from_row);
  ASSERT_TRUE(record.ok()) << record.error().display();
  EXPECT_EQ(*record, (RawImportRecord{"raw/a", "a", "h", 3}));
}

TEST_F(HistoryRows, WrongTypesAndNullsFailTheRow) {
  // SQLite would turn the text x into 0 if asked for an integer, so the reader must look at the
  // stored type. The integer 5 in the optional from_verification column is refused too: optional
  // allows NULL, not another type.
  const char* bad_entries[] = {
      "SELECT 'x', 'b', NULL, 'a', NULL, 1, NULL, 2",  // id not an integer
      "SELECT 1, 'b', NULL, NULL, NULL, 1, NULL, 2",   // to_verification NULL
      "SELECT 1, 'b', NULL, 'a', NULL, 'soon', NULL, 2", "SELECT 1, 'b', 5, 'a', NULL, 1, NULL, 2",
      "SELECT 1, 'b', NULL, 'a', NULL, 1, NULL",  // a column short
  };
  for (const char* select : bad_entries) {
    auto r = read(select, review_history_entry_from_row);
    ASSERT_FALSE(r.ok()) << select;
    EXPECT_EQ(r.error().kind, WikiErrorKind::Sql) << select;
  }
  // A real number is refused, not cut down to 1.
  auto record = read("SELECT 'raw/a', 'a', 'h', 1.5", raw_import_record_from_row);
  ASSERT_FALSE(record.ok());
  EXPECT_EQ(record.error().kind, WikiErrorKind::Sql);
}

}  // namespace
}  // namespace wiki
