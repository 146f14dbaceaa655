// The metadata backup file: its pretty layout, number forms, and the
// reader's refusals; and the two compact command results.
#include "wiki_engine/records/backup.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace wiki {
namespace {

// An input the reader must refuse, with the complete error text it must give.
struct Case {
  std::string input;
  std::string message;
};

TEST(MetadataBackupFile, EmptyBackupIsEightLines) {
  // The version is not set here, so the 1 in the expected text is the record's default.
  WikiMetadataBackup backup;
  backup.exported_at = 1700000000;
  backup.wiki_root = "/home/u/wiki \"main\"";
  std::string text;
  serialize_metadata_backup_pretty(backup, text);
  // Empty lists stay on their key's line as [], quotes inside the path are escaped, and no newline
  // follows the closing brace.
  EXPECT_EQ(text,
            "{\n"
            "  \"version\": 1,\n"
            "  \"exported_at\": 1700000000,\n"
            "  \"wiki_root\": \"/home/u/wiki \\\"main\\\"\",\n"
            "  \"block_meta\": [],\n"
            "  \"review_history\": [],\n"
            "  \"raw_imports\": []\n"
            "}");
}

TEST(MetadataBackupFile, ElementsIndentedAndFloatsInTheirShortestForm) {
  WikiMetadataBackup backup;
  BlockMeta bare;
  bare.block_id = "b-1";
  bare.created_at = 3;
  BlockMeta scored = bare;
  scored.block_id = "b-2";
  // The value must be printed as a float: widened to double, 0.85f would come out as
  // 0.8500000238418579.
  scored.confidence = 0.85f;
  // The copies of bare keep the id b-1, so the list holds duplicates. Neither the writer nor the
  // reader merges or refuses them, as the count of five below shows.
  BlockMeta whole = bare;
  whole.confidence = 1.0f;
  BlockMeta tiny = bare;
  tiny.confidence = 1e-7f;
  BlockMeta nan = bare;
  // JSON has no form for NaN; after the round trip this confidence is absent.
  nan.confidence = std::nanf("");
  backup.block_meta = {bare, scored, whole, tiny, nan};
  backup.review_history = {{1, "b-1", std::nullopt, "approved", "ann", 5, std::nullopt, 6}};
  std::string text;
  serialize_metadata_backup_pretty(backup, text);
  // Absent optional values are written as null, not left out, and the defaults appear as
  // user_created and unreviewed.
  EXPECT_NE(text.find("  \"block_meta\": [\n"
                      "    {\n"
                      "      \"block_id\": \"b-1\",\n"
                      "      \"source\": \"user_created\",\n"
                      "      \"source_doc\": null,\n"
                      "      \"source_locator\": null,\n"
                      "      \"model_id\": null,\n"
                      "      \"confidence\": null,\n"
                      "      \"verification\": \"unreviewed\",\n"
                      "      \"agent_session_id\": null,\n"
                      "      \"reviewed_by\": null,\n"
                      "      \"reviewed_at\": null,\n"
                      "      \"created_at\": 3\n"
                      "    },\n"),
            std::string::npos)
      << text;
  // The comma in the searched text pins the end of the number, so extra digits would not match.
  // Likewise 1.0 must keep its fraction and 1e-7 must not be padded to 1e-07.
  EXPECT_NE(text.find("\"confidence\": 0.85,"), std::string::npos);
  EXPECT_NE(text.find("\"confidence\": 1.0,"), std::string::npos);
  EXPECT_NE(text.find("\"confidence\": 1e-7,"), std::string::npos);
  EXPECT_EQ(text.find(" \n"), std::string::npos);  // no line ends in a space
  EXPECT_NE(text.find("      \"note\": null,\n      \"created_at\": 6\n    }\n  ],\n"),
            std::string::npos)
      << text;

  auto back = parse_metadata_backup(text);
  ASSERT_TRUE(back.ok()) << back.error();
  ASSERT_EQ(back->block_meta.size(), 5u);
  // Exact equality holds because the shortest form still reads back as the same float.
  EXPECT_EQ(back->block_meta[1].confidence, 0.85f);
  EXPECT_FALSE(back->block_meta[4].confidence);
  EXPECT_EQ(back->review_history, backup.review_history);
}

TEST(MetadataBackupFile, OtherOrdersArrayFormsAndVersions) {
  // The keys come in reverse order, the unknown note is skipped with its nested value, and list
  // elements are arrays matched to fields by position. In the 11-element one the sixth value, the
  // integer 1, becomes confidence 1.0, and the seventh gives the verification as an object with a
  // null value. Version 2 is accepted as well.
  auto r = parse_metadata_backup(
      "{\"raw_imports\":[[\"raw/a\",\"a\",\"h\",1]],\"review_history\":[],\"note\":{\"x\":[]},"
      "\"block_meta\":[[\"b\",\"llm_generated\",null,null,null,1,{\"flagged\":null},null,null,"
      "null,2]],\"wiki_root\":\"/w\",\"exported_at\":-5,\"version\":2}");
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(r->version, 2u);
  EXPECT_EQ(r->exported_at, -5);
  EXPECT_EQ(r->block_meta.at(0).verification, VerificationStatus::Flagged);
  EXPECT_EQ(r->block_meta.at(0).confidence, 1.0f);
  EXPECT_EQ(r->raw_imports.at(0).raw_path, "raw/a");
}

TEST(MetadataBackupFile, Refusals) {
  const std::string lists = "\"block_meta\":[],\"review_history\":[],\"raw_imports\":[]";
  // Columns count from 1 and name the last character read when the error is found: in
  // {"version":-1} that is the digit at 13, for the repeated key its closing quote at 22. A
  // missing field is noticed only at the closing brace, so a bad value earlier is reported first
  // even when other fields are absent too.
  const Case cases[] = {
      {"{\"version\":1,\"exported_at\":1," + lists + "}",
       "missing field `wiki_root` at line 1 column 82"},
      {"{\"version\":1,\"exported_at\":1,\"wiki_root\":\"w\",\"block_meta\":null}",
       "invalid type: null, expected a sequence at line 1 column 62"},
      {"{\"version\":-1}", "invalid value: integer `-1`, expected u32 at line 1 column 13"},
      {"{\"version\":1,\"exported_at\":1.0}",
       "invalid type: floating point `1.0`, expected i64 at line 1 column 30"},
      {"{\"version\":1,\"version\":1}", "duplicate field `version` at line 1 column 22"},
      {"[1,2,\"w\",[],[]]",
       "invalid length 5, expected struct WikiMetadataBackup with 6 elements at line 1 column 15"},
      {"\xEF\xBB\xBF{}", "expected value at line 1 column 1"},
      {"{\"version\":1,\"exported_at\":1,\"wiki_root\":\"w\"," + lists + "}\n{}",
       "trailing characters at line 2 column 1"},
      {"{\"version\":1,\"exported_at\":1,\"wiki_root\":\"w\",\"block_meta\":[{\"block_id\":\"b\","
       "\"source\":\"User\"}]}",
       "unknown variant `User`, expected one of `direct_extract`, `llm_generated`, "
       "`user_created` at line 1 column 90"},
      {"{\"version\":1,\"exported_at\":1,\"wiki_root\":\"w\",\"review_history\":[[1,\"b\"]]}",
       "invalid length 2, expected struct ReviewHistoryEntry with 8 elements at line 1 column 70"},
      {"{\"version\":1,\"exported_at\":1,\"wiki_root\":\"w\",\"raw_imports\":[{}]}",
       "missing field `raw_path` at line 1 column 62"},
  };
  for (const Case& c : cases) {
    auto r = parse_metadata_backup(c.input);
    ASSERT_FALSE(r.ok()) << c.input;
    EXPECT_EQ(r.error(), c.message) << c.input;
  }
}

TEST(MetadataResultsJson, KeysInDeclarationOrder) {
  // The values are given by position, in the order of the keys below. The 3 metadata rows split
  // into 2 imported and 1 skipped, so swapped counters would show.
  MetadataImportReport report{true, false, 3, 2, 1, 4, 4, 0, 1, 1};
  std::string text;
  write_metadata_import_report_json(report, text);
  EXPECT_EQ(text,
            "{\"dry_run\":true,\"replace\":false,\"block_meta_input\":3,\"block_meta_imported\":2,"
            "\"block_meta_skipped_missing_block\":1,\"review_history_input\":4,"
            "\"review_history_imported\":4,\"review_history_skipped_missing_block\":0,"
            "\"raw_imports_input\":1,\"raw_imports_imported\":1}");
  // Emptied so that the first result cannot end up in the second comparison.
  text.clear();
  // A count of zero is still written.
  write_metadata_export_result_json({"/w/wiki-metadata-backup.json", 2, 3, 0}, text);
  EXPECT_EQ(text,
            "{\"path\":\"/w/wiki-metadata-backup.json\",\"block_meta\":2,\"review_history\":3,"
            "\"raw_imports\":0}");
}

}  // namespace
}  // namespace wiki
