/*
 * Checks how one SQLite row becomes a Page, Ref, Block or BlockMeta, and which odd values are
 * accepted, replaced by a fallback or refused. Each test gets its own in-memory database holding
 * the fixture rows. A case names an UPDATE that spoils a column; `read` applies it in a savepoint,
 * passes the resulting row to the table's reader function and rolls back, so cases in one test
 * don't affect each other. The tests then compare the fields of the value, or the exact error text
 * with its column index and name.
 */
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>

#include "store/block_meta_table.h"
#include "store/blocks_table.h"
#include "store/pages_table.h"
#include "store/refs_table.h"
#include "wiki_engine/sqlite/connection.h"

namespace wiki {
namespace {

// Tables without declared types, so that any storage class can be stored in
// any column, each with one well-formed row that a case then alters.
constexpr char kFixture[] = R"sql(
CREATE TABLE pages (id, title, kind, frontmatter, mtime_ns, size_bytes, content_hash,
                    has_unanchored_blocks, parse_error, indexed_at);
INSERT INTO pages (id, title, kind, frontmatter, mtime_ns, size_bytes, content_hash, has_unanchored_blocks, parse_error, indexed_at) VALUES ('concepts/a.md', 'A', 'concept', '{"z":1,"a":[true]}', 5, 10,
                          'abc', 0, NULL, 7);
CREATE TABLE refs (id, src_block, target, kind, raw_text, src_offset, resolved);
INSERT INTO refs VALUES (1, 'b-aaaaaaaa', 'b.md', 'page_link', '[[b]]', 3, 0);
CREATE TABLE blocks (id, page_id, parent_id, position, depth, kind, heading_level, code_lang,
                     content, src_line, created_at, updated_at, media_path, anchored);
INSERT INTO blocks VALUES ('b-aaaaaaaa', 'a.md', 'b-parent00', 2, 1, 'heading', 3, NULL,
                           'Title', 4, 100, 200, NULL, 1);
CREATE TABLE block_meta (block_id, source, source_doc, source_locator, model_id, confidence,
                         verification, agent_session_id, reviewed_by, reviewed_at, created_at);
INSERT INTO block_meta VALUES ('b-aaaaaaaa', 'llm_generated', 'doc.pdf', 'p. 2', 'm1', 0.85,
                               'approved', 's1', 'ann', 9, 8);
)sql";

// GoogleTest builds a new fixture object for each test, so a test starts from the unaltered rows
// whatever ran before it. Within a test the rows stay unaltered because `read` undoes its change.
class Rows : public ::testing::Test {
 protected:
  // A failed ASSERT here ends the setup and GoogleTest then skips the test body, so no test runs
  // on a database that did not open or lacks its tables.
  void SetUp() override {
    auto conn = Connection::open(":memory:");
    ASSERT_TRUE(conn.ok());
    db_ = std::move(conn).value();
    ASSERT_TRUE(db_.exec(kFixture).ok());
  }

  // Applies `change` (an UPDATE, or nothing) inside a savepoint, runs
  // `select` and hands its single row to `read`; the change is undone.
  template <typename T>
  WikiResult<T> read(const std::string& change, const std::string& select,
                     const std::function<WikiResult<T>(const Row&)>& reader) {
    // The checks in this function are EXPECT, not ASSERT: a fatal assertion returns without a
    // value, which a function returning a result cannot do. A failure is therefore recorded and
    // the function goes on.
    EXPECT_TRUE(db_.exec("SAVEPOINT s").ok());
    if (!change.empty()) {
      EXPECT_TRUE(db_.exec(change).ok()) << change;
    }
    auto stmt = db_.prepare(select);
    EXPECT_TRUE(stmt.ok()) << select;
    // Only the first row is fetched, so `select` has to give at least one; a query without rows
    // fails here.
    EXPECT_TRUE(*stmt->step());
    // The result outlives the statement, so whatever `reader` returns must own its strings and not
    // point into the row.
    WikiResult<T> result = reader(stmt->row());
    // Assigning an empty statement ends the open read before the rollback, so no statement is
    // still standing on a row that is about to change back.
    stmt = Statement();
    // ROLLBACK TO undoes the change but leaves the savepoint open; RELEASE then removes it.
    // Without the RELEASE, savepoints would pile up with each call and the connection would stay
    // inside a transaction.
    EXPECT_TRUE(db_.exec("ROLLBACK TO s; RELEASE s").ok());
    return result;
  }

  // `select` can be replaced so that a case can leave out a column, which no UPDATE could do.
  WikiResult<Page> page(const std::string& change, const std::string& select =
                                                       "SELECT * FROM "
                                                       "pages") {
    return read<Page>(change, select, page_from_row);
  }
  WikiResult<Ref> ref(const std::string& change) {
    return read<Ref>(change, "SELECT * FROM refs", ref_from_row);
  }
  WikiResult<Block> block(const std::string& change,
                          const std::string& select = "SELECT * FROM blocks") {
    return read<Block>(change, select, block_from_row);
  }
  WikiResult<BlockMeta> meta(const std::string& change) {
    return read<BlockMeta>(change, "SELECT * FROM block_meta", block_meta_from_row);
  }

  Connection db_;
};

TEST_F(Rows, PageReadsEveryColumn) {
  auto p = page("");
  ASSERT_TRUE(p.ok()) << p.error().display();
  EXPECT_EQ(p->id, "concepts/a.md");
  EXPECT_EQ(p->title, "A");
  EXPECT_EQ(p->kind, PageKind::Concept);
  // The fixture stores "z" before "a", and the dump gives "a" first: the text is parsed and its
  // keys come out sorted, not in stored order.
  EXPECT_EQ(p->frontmatter.dump(), R"({"a":[true],"z":1})");
  EXPECT_EQ(p->mtime_ns, 5);
  EXPECT_EQ(p->size_bytes, 10u);
  EXPECT_EQ(p->content_hash, "abc");
  EXPECT_FALSE(p->has_unanchored_blocks);
  EXPECT_EQ(p->parse_error, std::nullopt);
  EXPECT_EQ(p->indexed_at, 7);
}

// A page still loads when its kind is NULL or not an exact, case-sensitive match: 'concepts' and
// 'Daily' both give no kind. Front matter that is SQL NULL, the JSON text null or cut-off JSON
// gives a null value in all three cases. A size of -1 wraps to the largest uint64_t,
// 18446744073709551615, and any flag other than the tested 0, here 2, reads as true.
TEST_F(Rows, PageToleratesUnknownKindsAndBrokenFrontMatter) {
  struct Case {
    const char* change;
    std::function<void(const Page&)> check;
  };
  const Case cases[] = {
      {"UPDATE pages SET kind = NULL", [](const Page& p) { EXPECT_EQ(p.kind, std::nullopt); }},
      {"UPDATE pages SET kind = 'concepts'",
       [](const Page& p) { EXPECT_EQ(p.kind, std::nullopt); }},
      {"UPDATE pages SET kind = 'Daily'", [](const Page& p) { EXPECT_EQ(p.kind, std::nullopt); }},
      {"UPDATE pages SET kind = 'raw'", [](const Page& p) { EXPECT_EQ(p.kind, PageKind::Raw); }},
      {"UPDATE pages SET frontmatter = 'null'",
       [](const Page& p) { EXPECT_TRUE(p.frontmatter.is_null()); }},
      {"UPDATE pages SET frontmatter = NULL",
       [](const Page& p) { EXPECT_TRUE(p.frontmatter.is_null()); }},
      {"UPDATE pages SET frontmatter = '{\"a\": '",
       [](const Page& p) { EXPECT_TRUE(p.frontmatter.is_null()); }},
      {"UPDATE pages SET size_bytes = -1",
       [](const Page& p) { EXPECT_EQ(p.size_bytes, std::numeric_limits<uint64_t>::max()); }},
      {"UPDATE pages SET has_unanchored_blocks = 2",
       [](const Page& p) { EXPECT_TRUE(p.has_unanchored_blocks); }},
      {"UPDATE pages SET parse_error = 'bad'",
       [](const Page& p) { EXPECT_EQ(p.parse_error, "bad"); }},
  };
  for (const Case& c : cases) {
    auto p = page(c.change);
    ASSERT_TRUE(p.ok()) << c.change << ": " << p.error().display();
    // The assertions sit in the lambdas of the table, so their own location does not tell which
    // change was applied; the trace adds it to the failure.
    SCOPED_TRACE(c.change);
    c.check(*p);
  }
}

// A wrong storage class is an error, not a conversion: the text '7' is refused for indexed_at.
// This relies on the fixture's untyped columns, since an INTEGER column would have turned '7' into
// the number 7 on storing. The indexes count from zero, so title, the second column, is index 1.
// In the last case the byte C3 opens a two-byte UTF-8 sequence that 28 cannot continue, so the
// value is text but not valid UTF-8.
TEST_F(Rows, PageFailsOnMissingColumnsAndWrongTypes) {
  struct Case {
    const char* change;
    const char* select;
    // Given without the "sqlite error: " prefix, which display() puts before it. Later tests
    // compare the `message` field, which has no prefix.
    const char* message;
  };
  const Case cases[] = {
      {"",
       "SELECT id, title, kind, frontmatter, mtime_ns, size_bytes, content_hash, "
       "has_unanchored_blocks, indexed_at FROM pages",
       "Invalid column name: parse_error"},
      {"UPDATE pages SET title = NULL", "SELECT * FROM pages",
       "Invalid column type Null at index: 1, name: title"},
      {"UPDATE pages SET kind = 3", "SELECT * FROM pages",
       "Invalid column type Integer at index: 2, name: kind"},
      {"UPDATE pages SET mtime_ns = 1.5", "SELECT * FROM pages",
       "Invalid column type Real at index: 4, name: mtime_ns"},
      {"UPDATE pages SET indexed_at = '7'", "SELECT * FROM pages",
       "Invalid column type Text at index: 9, name: indexed_at"},
      {"UPDATE pages SET content_hash = X'00'", "SELECT * FROM pages",
       "Invalid column type Blob at index: 6, name: content_hash"},
      {"UPDATE pages SET id = CAST(X'C328' AS TEXT)", "SELECT * FROM pages",
       "Invalid column type Text at index: 0, name: id (invalid UTF-8)"},
  };
  for (const Case& c : cases) {
    auto p = page(c.change, c.select);
    ASSERT_FALSE(p.ok()) << c.change;
    EXPECT_EQ(p.error().display(), std::string("sqlite error: ") + c.message);
  }
}

TEST_F(Rows, RefsKeepLowBitsAndFallBackToBlockRef) {
  auto r = ref("");
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r->src_block, "b-aaaaaaaa");
  EXPECT_EQ(r->target, "b.md");
  EXPECT_EQ(r->kind, RefKind::PageLink);
  EXPECT_EQ(r->raw_text, "[[b]]");
  EXPECT_EQ(r->src_offset, 3u);
  EXPECT_FALSE(r->resolved);

  // The offset keeps its low 32 bits: 4294967296 is 2^32, so 0 is left. The unknown kind 'link'
  // becomes a block reference, and 5 counts as resolved because it is not zero.
  auto odd = ref("UPDATE refs SET kind = 'link', src_offset = 4294967296, resolved = 5");
  ASSERT_TRUE(odd.ok());
  EXPECT_EQ(odd->kind, RefKind::BlockRef);
  EXPECT_EQ(odd->src_offset, 0u);
  EXPECT_TRUE(odd->resolved);

  // The flag accepts odd numbers but has no fallback for NULL, which is refused as a wrong type.
  auto null_resolved = ref("UPDATE refs SET resolved = NULL");
  ASSERT_FALSE(null_resolved.ok());
  EXPECT_EQ(null_resolved.error().message, "Invalid column type Null at index: 6, name: resolved");
}

TEST_F(Rows, BlockReadsItsOwnRowOnly) {
  auto b = block("");
  ASSERT_TRUE(b.ok()) << b.error().display();
  EXPECT_EQ(b->id, "b-aaaaaaaa");
  EXPECT_EQ(b->page_id, "a.md");
  EXPECT_EQ(b->parent_id, "b-parent00");
  EXPECT_EQ(b->position, 2u);
  EXPECT_EQ(b->depth, 1u);
  EXPECT_EQ(b->kind, BlockKind::Heading);
  EXPECT_EQ(b->heading_level, 3);
  EXPECT_EQ(b->code_lang, std::nullopt);
  EXPECT_EQ(b->media_path, std::nullopt);
  EXPECT_EQ(b->content, "Title");
  EXPECT_EQ(b->src_line, 4u);
  EXPECT_EQ(b->created_at, 100);
  EXPECT_EQ(b->updated_at, 200);
  EXPECT_TRUE(b->anchored);
  // The fixture does hold a reference and a metadata row for this block id. They stay out of the
  // result because the reader fills in only what the block's own row holds; these members must be
  // loaded separately.
  EXPECT_TRUE(b->children.empty());
  EXPECT_TRUE(b->properties.empty());
  EXPECT_TRUE(b->refs.empty());
  EXPECT_FALSE(b->meta.has_value());
}

TEST_F(Rows, BlockFallbacksAndTruncation) {
  // Wrong case, an empty string and an unknown word all fall back to a paragraph instead of
  // failing the read.
  for (const char* kind : {"Heading", "", "callout"}) {
    auto b = block(std::string("UPDATE blocks SET kind = '") + kind + "'");
    ASSERT_TRUE(b.ok());
    EXPECT_EQ(b->kind, BlockKind::Paragraph) << kind;
  }
  // The three numbers are cut to 32 bits: -1 becomes 4294967295, 4294967297 (2^32 + 1) becomes 1
  // and 4294967296 becomes 0. NULL in parent_id and heading_level gives an empty optional.
  auto b = block(
      "UPDATE blocks SET kind = 'list_item', parent_id = NULL, heading_level = NULL,"
      " position = -1, depth = 4294967297, src_line = 4294967296, code_lang = 'rust',"
      " media_path = 'a.assets/x.png'");
  ASSERT_TRUE(b.ok());
  EXPECT_EQ(b->kind, BlockKind::ListItem);
  EXPECT_EQ(b->parent_id, std::nullopt);
  EXPECT_EQ(b->heading_level, std::nullopt);
  EXPECT_EQ(b->position, 4294967295u);
  EXPECT_EQ(b->depth, 1u);
  EXPECT_EQ(b->src_line, 0u);
  EXPECT_EQ(b->code_lang, "rust");
  EXPECT_EQ(b->media_path, "a.assets/x.png");

  // The level keeps only its low eight bits: 258 is 256 + 2, so 2 is left.
  auto level = block("UPDATE blocks SET heading_level = 258");
  ASSERT_TRUE(level.ok());
  EXPECT_EQ(level->heading_level, 2);
}

TEST_F(Rows, BlockColumnsFoundByNameInJoinedResults) {
  // Joined columns of the same name come after the block's own; the
  // leftmost is read, and the order of the columns does not matter.
  auto b = block("",
                 "SELECT content, b.*, r.kind AS r_kind, r.id AS id, 'x' AS KIND FROM blocks b "
                 "JOIN refs r ON r.src_block = b.id");
  ASSERT_TRUE(b.ok()) << b.error().display();
  // Reading the later columns would show: r.id is the integer 1, which is refused as text, and the
  // 'x' under KIND would give a paragraph.
  EXPECT_EQ(b->id, "b-aaaaaaaa");
  EXPECT_EQ(b->kind, BlockKind::Heading);

  // The query leaves out both media_path and anchored; the error names media_path.
  auto missing = block("",
                       "SELECT id, page_id, parent_id, position, depth, kind, heading_level,"
                       " code_lang, content, src_line, created_at, updated_at FROM blocks");
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().message, "Invalid column name: media_path");

  auto null_content = block("UPDATE blocks SET content = NULL");
  ASSERT_FALSE(null_content.ok());
  EXPECT_EQ(null_content.error().message, "Invalid column type Null at index: 8, name: content");
}

TEST_F(Rows, BlockMetaReadsEveryColumn) {
  auto m = meta("");
  ASSERT_TRUE(m.ok()) << m.error().display();
  EXPECT_EQ(m->block_id, "b-aaaaaaaa");
  EXPECT_EQ(m->source, Provenance::LlmGenerated);
  EXPECT_EQ(m->source_doc, "doc.pdf");
  EXPECT_EQ(m->source_locator, "p. 2");
  EXPECT_EQ(m->model_id, "m1");
  // The column holds a double that is narrowed to float, so the expected value has to be the float
  // 0.85f; the double 0.85 would not compare equal.
  EXPECT_EQ(m->confidence, 0.85f);
  EXPECT_EQ(m->verification, VerificationStatus::Approved);
  EXPECT_EQ(m->agent_session_id, "s1");
  EXPECT_EQ(m->reviewed_by, "ann");
  EXPECT_EQ(m->reviewed_at, 9);
  EXPECT_EQ(m->created_at, 8);
}

// Unknown text, including the right word in the wrong case, falls back to UserCreated for the
// source and Unreviewed for the verification. The known values 'direct_extract' and 'flagged' show
// that these fallbacks are not taken for every input. An integer confidence is accepted and
// converted, so 1 gives 1.0f.
TEST_F(Rows, BlockMetaFallbacksAndConfidence) {
  struct Case {
    const char* change;
    std::function<void(const BlockMeta&)> check;
  };
  const Case cases[] = {
      {"UPDATE block_meta SET source = 'user_created'",
       [](const BlockMeta& m) { EXPECT_EQ(m.source, Provenance::UserCreated); }},
      {"UPDATE block_meta SET source = ''",
       [](const BlockMeta& m) { EXPECT_EQ(m.source, Provenance::UserCreated); }},
      {"UPDATE block_meta SET source = 'LLM_GENERATED'",
       [](const BlockMeta& m) { EXPECT_EQ(m.source, Provenance::UserCreated); }},
      {"UPDATE block_meta SET source = 'direct_extract'",
       [](const BlockMeta& m) { EXPECT_EQ(m.source, Provenance::DirectExtract); }},
      {"UPDATE block_meta SET verification = 'Approved'",
       [](const BlockMeta& m) { EXPECT_EQ(m.verification, VerificationStatus::Unreviewed); }},
      {"UPDATE block_meta SET verification = ''",
       [](const BlockMeta& m) { EXPECT_EQ(m.verification, VerificationStatus::Unreviewed); }},
      {"UPDATE block_meta SET verification = 'flagged'",
       [](const BlockMeta& m) { EXPECT_EQ(m.verification, VerificationStatus::Flagged); }},
      {"UPDATE block_meta SET confidence = 1",
       [](const BlockMeta& m) { EXPECT_EQ(m.confidence, 1.0f); }},
      {"UPDATE block_meta SET confidence = NULL, reviewed_at = NULL, source_doc = NULL",
       [](const BlockMeta& m) {
         EXPECT_EQ(m.confidence, std::nullopt);
         EXPECT_EQ(m.reviewed_at, std::nullopt);
         EXPECT_EQ(m.source_doc, std::nullopt);
       }},
  };
  for (const Case& c : cases) {
    auto m = meta(c.change);
    ASSERT_TRUE(m.ok()) << c.change << ": " << m.error().display();
    SCOPED_TRACE(c.change);
    c.check(*m);
  }

  // A number stored as text is not parsed: confidence takes a real, an integer or NULL, and
  // refuses '0.5'.
  auto text_confidence = meta("UPDATE block_meta SET confidence = '0.5'");
  ASSERT_FALSE(text_confidence.ok());
  EXPECT_EQ(text_confidence.error().message,
            "Invalid column type Text at index: 5, name: confidence");
  // The fallback for the source covers unknown text only; NULL fails the read.
  auto null_source = meta("UPDATE block_meta SET source = NULL");
  ASSERT_FALSE(null_source.ok());
  EXPECT_EQ(null_source.error().message, "Invalid column type Null at index: 1, name: source");
}

}  // namespace
}  // namespace wiki
