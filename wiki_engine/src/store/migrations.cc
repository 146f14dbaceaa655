#include "store/migrations.h"

#include <fmt/format.h>

#include <string>
#include <string_view>

namespace wiki {
namespace {

constexpr char kInitialSchema[] = R"sql(-- Wiki initial schema.
CREATE TABLE IF NOT EXISTS meta (
    key TEXT PRIMARY KEY,
    value TEXT NOT NULL
);

CREATE TABLE IF NOT EXISTS pages (
    id TEXT PRIMARY KEY,
    title TEXT NOT NULL,
    kind TEXT,
    frontmatter TEXT,
    mtime_ns INTEGER NOT NULL,
    size_bytes INTEGER NOT NULL,
    content_hash TEXT NOT NULL,
    has_unanchored_blocks INTEGER NOT NULL DEFAULT 0,
    parse_error TEXT,
    indexed_at INTEGER NOT NULL
);
CREATE INDEX IF NOT EXISTS idx_pages_kind ON pages(kind);
CREATE INDEX IF NOT EXISTS idx_pages_title ON pages(title COLLATE NOCASE);

CREATE TABLE IF NOT EXISTS blocks (
    id TEXT PRIMARY KEY,
    page_id TEXT NOT NULL REFERENCES pages(id) ON DELETE CASCADE,
    parent_id TEXT REFERENCES blocks(id) ON DELETE SET NULL,
    position INTEGER NOT NULL,
    depth INTEGER NOT NULL,
    kind TEXT NOT NULL,
    heading_level INTEGER,
    code_lang TEXT,
    content TEXT NOT NULL,
    src_line INTEGER NOT NULL,
    created_at INTEGER NOT NULL,
    updated_at INTEGER NOT NULL
);
CREATE INDEX IF NOT EXISTS idx_blocks_page ON blocks(page_id, position);
CREATE INDEX IF NOT EXISTS idx_blocks_parent ON blocks(parent_id, position);
CREATE INDEX IF NOT EXISTS idx_blocks_kind ON blocks(kind);

CREATE TABLE IF NOT EXISTS refs (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    src_block TEXT NOT NULL REFERENCES blocks(id) ON DELETE CASCADE,
    target TEXT NOT NULL,
    kind TEXT NOT NULL,
    raw_text TEXT NOT NULL,
    src_offset INTEGER NOT NULL,
    resolved INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX IF NOT EXISTS idx_refs_src ON refs(src_block);
CREATE INDEX IF NOT EXISTS idx_refs_target ON refs(target);
CREATE INDEX IF NOT EXISTS idx_refs_kind ON refs(kind);
CREATE INDEX IF NOT EXISTS idx_refs_unresolved ON refs(resolved);

CREATE TABLE IF NOT EXISTS properties (
    block_id TEXT NOT NULL REFERENCES blocks(id) ON DELETE CASCADE,
    key TEXT NOT NULL,
    value TEXT NOT NULL,
    PRIMARY KEY (block_id, key)
);
CREATE INDEX IF NOT EXISTS idx_props_key ON properties(key);
CREATE INDEX IF NOT EXISTS idx_props_key_value ON properties(key, value);

CREATE TABLE IF NOT EXISTS block_meta (
    block_id TEXT PRIMARY KEY REFERENCES blocks(id) ON DELETE CASCADE,
    source TEXT NOT NULL,
    source_doc TEXT,
    source_locator TEXT,
    model_id TEXT,
    confidence REAL,
    verification TEXT NOT NULL DEFAULT 'unreviewed',
    agent_session_id TEXT,
    reviewed_by TEXT,
    reviewed_at INTEGER,
    created_at INTEGER NOT NULL
);
CREATE INDEX IF NOT EXISTS idx_meta_source ON block_meta(source);
CREATE INDEX IF NOT EXISTS idx_meta_verification ON block_meta(verification);
CREATE INDEX IF NOT EXISTS idx_meta_confidence ON block_meta(confidence);

CREATE TABLE IF NOT EXISTS raw_imports (
    raw_path TEXT PRIMARY KEY,
    source_path TEXT NOT NULL,
    content_hash TEXT NOT NULL,
    imported_at INTEGER NOT NULL
);
CREATE INDEX IF NOT EXISTS idx_raw_imports_hash ON raw_imports(content_hash);

CREATE VIRTUAL TABLE IF NOT EXISTS fts USING fts5(
    block_id UNINDEXED,
    page_id UNINDEXED,
    content,
    page_title,
    tags,
    tokenize = 'porter unicode61'
);

CREATE TRIGGER IF NOT EXISTS blocks_ai AFTER INSERT ON blocks BEGIN
    INSERT INTO fts (rowid, block_id, page_id, content, page_title, tags)
    VALUES (
        new.rowid,
        new.id,
        new.page_id,
        new.content,
        (SELECT title FROM pages WHERE id = new.page_id),
        (SELECT IFNULL(GROUP_CONCAT(target, ' '), '') FROM refs WHERE src_block = new.id AND kind = 'tag')
    );
END;

CREATE TRIGGER IF NOT EXISTS blocks_ad AFTER DELETE ON blocks BEGIN
    DELETE FROM fts WHERE rowid = old.rowid AND block_id = old.id;
END;

CREATE TRIGGER IF NOT EXISTS blocks_au AFTER UPDATE ON blocks BEGIN
    UPDATE fts
    SET content = new.content,
        page_title = (SELECT title FROM pages WHERE id = new.page_id),
        tags = (SELECT IFNULL(GROUP_CONCAT(target, ' '), '') FROM refs WHERE src_block = new.id AND kind = 'tag')
    WHERE rowid = old.rowid AND block_id = old.id;
END;
)sql";

constexpr char kBlockMediaPath[] = "ALTER TABLE blocks ADD COLUMN media_path TEXT;";

constexpr char kReviewHistory[] = R"sql(
CREATE TABLE IF NOT EXISTS review_history (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    block_id TEXT NOT NULL REFERENCES blocks(id) ON DELETE CASCADE,
    from_verification TEXT,
    to_verification TEXT NOT NULL,
    reviewed_by TEXT,
    reviewed_at INTEGER NOT NULL,
    note TEXT,
    created_at INTEGER NOT NULL
);
CREATE INDEX IF NOT EXISTS idx_review_history_block ON review_history(block_id, reviewed_at DESC);
CREATE INDEX IF NOT EXISTS idx_review_history_status ON review_history(to_verification);
)sql";

constexpr char kWorkflows[] = R"sql(
CREATE TABLE IF NOT EXISTS wiki_workflow_tasks (
    id TEXT PRIMARY KEY,
    kind TEXT NOT NULL,
    status TEXT NOT NULL,
    title TEXT NOT NULL,
    source_path TEXT,
    source_page TEXT,
    instructions TEXT,
    auto_apply INTEGER NOT NULL DEFAULT 0,
    plan_json TEXT NOT NULL,
    report_json TEXT NOT NULL,
    error TEXT,
    created_at INTEGER NOT NULL,
    updated_at INTEGER NOT NULL
);
CREATE INDEX IF NOT EXISTS idx_wiki_workflow_tasks_kind ON wiki_workflow_tasks(kind, updated_at DESC);
CREATE INDEX IF NOT EXISTS idx_wiki_workflow_tasks_status ON wiki_workflow_tasks(status, updated_at DESC);

CREATE TABLE IF NOT EXISTS wiki_workflow_events (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    task_id TEXT NOT NULL REFERENCES wiki_workflow_tasks(id) ON DELETE CASCADE,
    status TEXT NOT NULL,
    message TEXT NOT NULL,
    details_json TEXT,
    created_at INTEGER NOT NULL
);
CREATE INDEX IF NOT EXISTS idx_wiki_workflow_events_task ON wiki_workflow_events(task_id, id);
)sql";

// The full-text index reads its text from `blocks` instead of holding a
// copy: fts5 takes each row's columns from `fts_source`. Only what blocks do
// not hold is kept per block in `fts_labels`: the page title and the tags as
// they were when the block's row was last written (a title changed on its
// own leaves the rows as they were, as it always did).
//
// The index must only ever be told to forget exactly the values it was
// given, so every change goes through the triggers, which hand fts5 the old
// values from `old` and `fts_labels` (still in place in an AFTER trigger):
// a deleted block, including one deleted by the cascade from its page, a
// block whose text or page changed, and labels changed by a tag refresh.
// Other block columns (a parent set to NULL by the cascade, the times) are
// not in the index and leave it alone.
constexpr char kFtsInsertDeleteTriggers[] = R"sql(
CREATE TRIGGER IF NOT EXISTS blocks_ai AFTER INSERT ON blocks BEGIN
    INSERT INTO fts_labels (block_rowid, page_title, tags)
    VALUES (
        new.rowid,
        (SELECT title FROM pages WHERE id = new.page_id),
        (SELECT IFNULL(GROUP_CONCAT(target, ' '), '') FROM refs WHERE src_block = new.id AND kind = 'tag')
    );
    INSERT INTO fts (rowid, block_id, page_id, content, page_title, tags)
    SELECT new.rowid, new.id, new.page_id, new.content, page_title, tags
    FROM fts_labels WHERE block_rowid = new.rowid;
END;

CREATE TRIGGER IF NOT EXISTS blocks_ad AFTER DELETE ON blocks BEGIN
    INSERT INTO fts (fts, rowid, block_id, page_id, content, page_title, tags)
    SELECT 'delete', old.rowid, old.id, old.page_id, old.content, page_title, tags
    FROM fts_labels WHERE block_rowid = old.rowid;
    DELETE FROM fts_labels WHERE block_rowid = old.rowid;
END;

)sql";

// A block's text or page changed: its fts row is written anew, and its
// labels row only when the labels differ, as every row written costs its
// page. A new id alone leaves the index as it is: the id is in no indexed
// column, and fts5 reads it from `blocks`.
constexpr char kBlocksUpdateTrigger[] = R"sql(
CREATE TRIGGER IF NOT EXISTS blocks_au AFTER UPDATE OF page_id, content ON blocks BEGIN
    INSERT INTO fts (fts, rowid, block_id, page_id, content, page_title, tags)
    SELECT 'delete', old.rowid, old.id, old.page_id, old.content, page_title, tags
    FROM fts_labels WHERE block_rowid = old.rowid;
    DELETE FROM fts_labels WHERE block_rowid = old.rowid AND (
        old.rowid IS NOT new.rowid
        OR page_title IS NOT (SELECT title FROM pages WHERE id = new.page_id)
        OR tags IS NOT (SELECT IFNULL(GROUP_CONCAT(target, ' '), '') FROM refs WHERE src_block = new.id AND kind = 'tag'));
    INSERT OR IGNORE INTO fts_labels (block_rowid, page_title, tags)
    VALUES (
        new.rowid,
        (SELECT title FROM pages WHERE id = new.page_id),
        (SELECT IFNULL(GROUP_CONCAT(target, ' '), '') FROM refs WHERE src_block = new.id AND kind = 'tag')
    );
    INSERT INTO fts (rowid, block_id, page_id, content, page_title, tags)
    SELECT new.rowid, new.id, new.page_id, new.content, page_title, tags
    FROM fts_labels WHERE block_rowid = new.rowid;
END;

)sql";

constexpr char kLabelsUpdateTrigger[] = R"sql(
CREATE TRIGGER IF NOT EXISTS fts_labels_au AFTER UPDATE ON fts_labels
WHEN old.block_rowid IS NOT new.block_rowid OR old.page_title IS NOT new.page_title
     OR old.tags IS NOT new.tags BEGIN
    INSERT INTO fts (fts, rowid, block_id, page_id, content, page_title, tags)
    SELECT 'delete', old.block_rowid, id, page_id, content, old.page_title, old.tags
    FROM blocks WHERE rowid = old.block_rowid;
    INSERT INTO fts (rowid, block_id, page_id, content, page_title, tags)
    SELECT new.block_rowid, id, page_id, content, new.page_title, new.tags
    FROM blocks WHERE rowid = new.block_rowid;
END;
)sql";

const std::string kFtsTriggers =
    std::string(kFtsInsertDeleteTriggers) + kBlocksUpdateTrigger + kLabelsUpdateTrigger;

// The index as it was (its own copy of every column) gives way to the one
// reading from `blocks`. The labels are taken over from the old rows, so
// every search answers as before; a block without a row gets the labels
// its insert trigger would have given it. Run again (a version that could
// not be read), it reads the labels back through the new index and builds
// the same one.
constexpr char kExternalFullText[] = R"sql(
DROP TRIGGER IF EXISTS blocks_ai;
DROP TRIGGER IF EXISTS blocks_ad;
DROP TRIGGER IF EXISTS blocks_au;
DROP TRIGGER IF EXISTS fts_labels_au;
CREATE TEMP TABLE fts_carried AS
SELECT block_id, page_title, tags FROM fts GROUP BY block_id;
DROP TABLE fts;
DROP VIEW IF EXISTS fts_source;
DROP TABLE IF EXISTS fts_labels;

CREATE TABLE fts_labels (
    block_rowid INTEGER PRIMARY KEY,
    page_title TEXT,
    tags TEXT
);
INSERT INTO fts_labels (block_rowid, page_title, tags)
SELECT b.rowid,
       CASE WHEN c.block_id IS NULL THEN (SELECT title FROM pages WHERE id = b.page_id)
            ELSE c.page_title END,
       CASE WHEN c.block_id IS NULL
            THEN (SELECT IFNULL(GROUP_CONCAT(target, ' '), '') FROM refs WHERE src_block = b.id AND kind = 'tag')
            ELSE c.tags END
FROM blocks AS b LEFT JOIN temp.fts_carried AS c ON c.block_id = b.id
ORDER BY b.rowid;
DROP TABLE temp.fts_carried;

CREATE VIEW fts_source AS
SELECT b.rowid AS block_rowid, b.id AS block_id, b.page_id AS page_id, b.content AS content,
       l.page_title AS page_title, l.tags AS tags
FROM blocks AS b JOIN fts_labels AS l ON l.block_rowid = b.rowid;

)sql";

// As SQLite keeps it in the schema.
constexpr char kFullTextTable[] = R"sql(CREATE VIRTUAL TABLE fts USING fts5(
    block_id UNINDEXED,
    page_id UNINDEXED,
    content,
    page_title,
    tags,
    content = 'fts_source',
    content_rowid = 'block_rowid',
    tokenize = 'porter unicode61'
))sql";

constexpr char kBuildFullText[] = R"sql(;
INSERT INTO fts (fts) VALUES ('rebuild');
INSERT INTO fts (fts) VALUES ('optimize');
)sql";

// The stamp of each page's file, for telling an unchanged file from a stat
// alone; NULL until the page is next read.
constexpr char kFileStamps[] = R"sql(
ALTER TABLE pages ADD COLUMN stat_size INTEGER;
ALTER TABLE pages ADD COLUMN stat_mtime_ns INTEGER;
ALTER TABLE pages ADD COLUMN stat_inode INTEGER;
ALTER TABLE pages ADD COLUMN stat_checked_ns INTEGER;
)sql";

// The change time joins the stamp: NULL until the page is next read, so
// every file is read once more.
constexpr char kChangeTimeStamps[] = "ALTER TABLE pages ADD COLUMN stat_ctime_ns INTEGER;";

// The file moves a committed rename still owes (indexer/pending_moves.h).
constexpr char kPendingMoves[] = R"sql(
CREATE TABLE IF NOT EXISTS pending_moves (
    seq INTEGER PRIMARY KEY,
    from_path TEXT NOT NULL,
    to_path TEXT NOT NULL,
    replace_target INTEGER NOT NULL
);
)sql";

// The unified search finds pages whose title, id or front matter hold a
// text anywhere, letter case ignored: a trigram index over that match text
// (the text page_match_text writes, as pages_table.h builds it in SQL)
// finds them without reading every page. Kept by triggers; a rerun (a
// version that could not be read) builds it afresh.
constexpr char kPageText[] = R"sql(
DROP TABLE IF EXISTS fts_pages;
CREATE VIRTUAL TABLE fts_pages USING fts5(text, tokenize = 'trigram');
INSERT INTO fts_pages (rowid, text)
SELECT rowid, title || char(10) || id || char(10) || COALESCE(frontmatter, 'null') FROM pages;

CREATE TRIGGER IF NOT EXISTS pages_text_ai AFTER INSERT ON pages BEGIN
    INSERT INTO fts_pages (rowid, text)
    VALUES (new.rowid, new.title || char(10) || new.id || char(10) || COALESCE(new.frontmatter, 'null'));
END;

CREATE TRIGGER IF NOT EXISTS pages_text_ad AFTER DELETE ON pages BEGIN
    DELETE FROM fts_pages WHERE rowid = old.rowid;
END;

CREATE TRIGGER IF NOT EXISTS pages_text_au AFTER UPDATE OF id, title, frontmatter ON pages BEGIN
    DELETE FROM fts_pages WHERE rowid = old.rowid;
    INSERT INTO fts_pages (rowid, text)
    VALUES (new.rowid, new.title || char(10) || new.id || char(10) || COALESCE(new.frontmatter, 'null'));
END;
)sql";

// Runs of Chinese and Japanese characters are found as substrings, by
// their pairs of characters (cjk_pairs.h), in an index of the blocks that
// hold such a character; `fts` keeps every other word. It reads the text
// from `blocks`; its triggers hand it the old text when a row goes, as
// fts5 forgets only exactly what it was given, and the test that picks
// the rows is a function of the text alone, so a block leaves exactly the
// index it entered. A rerun (a version that could not be read) builds it
// afresh.
constexpr char kCjkTriggers[] = R"sql(
CREATE TRIGGER IF NOT EXISTS blocks_cjk_ai AFTER INSERT ON blocks
WHEN wiki_has_cjk(new.content) BEGIN
    INSERT INTO fts_cjk (rowid, content) VALUES (new.rowid, new.content);
END;

CREATE TRIGGER IF NOT EXISTS blocks_cjk_ad AFTER DELETE ON blocks
WHEN wiki_has_cjk(old.content) BEGIN
    INSERT INTO fts_cjk (fts_cjk, rowid, content) VALUES ('delete', old.rowid, old.content);
END;

CREATE TRIGGER IF NOT EXISTS blocks_cjk_au AFTER UPDATE OF content ON blocks
WHEN wiki_has_cjk(old.content) OR wiki_has_cjk(new.content) BEGIN
    INSERT INTO fts_cjk (fts_cjk, rowid, content)
    SELECT 'delete', old.rowid, old.content WHERE wiki_has_cjk(old.content);
    INSERT INTO fts_cjk (rowid, content)
    SELECT new.rowid, new.content WHERE wiki_has_cjk(new.content);
END;
)sql";

constexpr char kFillCjk[] =
    "INSERT INTO fts_cjk (rowid, content) "
    "SELECT rowid, content FROM blocks WHERE wiki_has_cjk(content) ORDER BY rowid;";

// `fts_cjk` made afresh with `options` after its columns, filled and kept.
std::string cjk_index(const char* options) {
  return std::string(R"sql(
DROP TRIGGER IF EXISTS blocks_cjk_ai;
DROP TRIGGER IF EXISTS blocks_cjk_ad;
DROP TRIGGER IF EXISTS blocks_cjk_au;
DROP TABLE IF EXISTS fts_cjk;
CREATE VIRTUAL TABLE fts_cjk USING fts5(content, content = 'blocks', tokenize = 'wiki_cjk_pairs')sql") +
         options + ");\n" + kFillCjk + kCjkTriggers;
}

const std::string kCjkPairs = cjk_index("");

// One character is found as the prefix of the tokens it begins: an index
// of their first characters holds them in one list, where the query
// merged the lists of every pair the character begins.
const std::string kCjkPrefixes = cjk_index(", prefix = '1'");

// A small save writes a few pages: the update trigger leaves labels that
// stay as they are, and the index of a bulk build, left in many segments
// at every level, is merged into one, so that the merges small writes set
// off stay among small segments instead of reaching the large ones.
const std::string kSmallSaves = std::string("DROP TRIGGER IF EXISTS blocks_au;") +
                                kBlocksUpdateTrigger + "INSERT INTO fts (fts) VALUES ('optimize');";

// A save gives a block whose text stays the row of the one it replaces,
// under its new id: the update trigger no longer fires for the id.
const std::string kIdLeavesTheIndex =
    std::string("DROP TRIGGER IF EXISTS blocks_au;") + kBlocksUpdateTrigger;

// The page text indexes hold the match text lowered by the full Unicode
// mapping (wiki_lower, lower_text.h), the text the page search compares,
// so that they find every page that holds a needle whatever its script,
// where before the pages beyond ASCII were all candidates: fts_pages, by
// trigrams compared as stored, a needle of three characters or more, and
// fts_pages_cjk, by the pairs of its runs of CJK characters (cjk_pairs.h),
// one of one or two such characters, below a trigram's reach. Only the
// pages that hold such a character have a row there. The index of the
// pages beyond ASCII, which kept them as candidates, goes.
std::string page_text_of(const char* row) {
  return fmt::format(
      "wiki_lower({0}title || char(10) || {0}id || char(10) || COALESCE({0}frontmatter, 'null'))",
      row);
}

const std::string kLoweredPageText = fmt::format(
    R"sql(
DROP TRIGGER IF EXISTS pages_text_ai;
DROP TRIGGER IF EXISTS pages_text_ad;
DROP TRIGGER IF EXISTS pages_text_au;
DROP TABLE IF EXISTS fts_pages;
DROP TABLE IF EXISTS fts_pages_cjk;
DROP INDEX IF EXISTS idx_pages_non_ascii;
CREATE VIRTUAL TABLE fts_pages USING fts5(text, tokenize = 'trigram case_sensitive 1');
CREATE VIRTUAL TABLE fts_pages_cjk USING fts5(text, tokenize = 'wiki_cjk_pairs');
INSERT INTO fts_pages (rowid, text) SELECT rowid, {0} FROM pages;
INSERT INTO fts_pages_cjk (rowid, text)
SELECT rowid, text FROM (SELECT rowid, {0} AS text FROM pages) WHERE wiki_has_cjk(text);

CREATE TRIGGER pages_text_ai AFTER INSERT ON pages BEGIN
    INSERT INTO fts_pages (rowid, text) VALUES (new.rowid, {1});
    INSERT INTO fts_pages_cjk (rowid, text) SELECT new.rowid, {1} WHERE wiki_has_cjk({1});
END;

CREATE TRIGGER pages_text_ad AFTER DELETE ON pages BEGIN
    DELETE FROM fts_pages WHERE rowid = old.rowid;
    DELETE FROM fts_pages_cjk WHERE rowid = old.rowid;
END;

CREATE TRIGGER pages_text_au AFTER UPDATE OF id, title, frontmatter ON pages BEGIN
    DELETE FROM fts_pages WHERE rowid = old.rowid;
    DELETE FROM fts_pages_cjk WHERE rowid = old.rowid;
    INSERT INTO fts_pages (rowid, text) VALUES (new.rowid, {1});
    INSERT INTO fts_pages_cjk (rowid, text) SELECT new.rowid, {1} WHERE wiki_has_cjk({1});
END;
)sql",
    page_text_of(""), page_text_of("new."));

// Whether a block's file gives it its id by an anchor. For the rows already
// there, an id outside the drawn range came from an anchor; a drawn one
// cannot be told apart here, so it counts as drawn until the next parse of
// its page sets the flag. One transaction: the column stands for both.
constexpr char kAnchoredBlocks[] = R"sql(
ALTER TABLE blocks ADD COLUMN anchored INTEGER NOT NULL DEFAULT 0;
UPDATE blocks SET anchored = 1 WHERE substr(id, 1, 3) <> 'b-1';
)sql";

}  // namespace

std::string_view refs_fragment_index() {
  return "CREATE INDEX IF NOT EXISTS idx_refs_block_fragment\n"
         "    ON refs(substr(target, instr(target, '#') + 1))\n"
         "    WHERE kind IN ('block_ref', 'embed');";
}

std::string_view fts_triggers() { return kFtsTriggers; }

std::string_view full_text_table() { return kFullTextTable; }

std::string_view cjk_triggers() { return kCjkTriggers; }

std::string_view fill_cjk() { return kFillCjk; }

// Migration 5 creates the triggers after its table, so that they are not
// set off by its own writes.
const std::string kExternalFullTextMigration =
    std::string(kExternalFullText) + kFullTextTable + kBuildFullText + kFtsTriggers;

const Migration kMigrations[15] = {
    {1, kInitialSchema, nullptr, nullptr},
    {2, kBlockMediaPath, "blocks", "media_path"},
    {3, kReviewHistory, nullptr, nullptr},
    {4, kWorkflows, nullptr, nullptr},
    {5, kExternalFullTextMigration.c_str(), nullptr, nullptr, "fts"},
    // One transaction: the last column stands for all four.
    {6, kFileStamps, "pages", "stat_checked_ns", "pages"},
    {7, kPendingMoves, nullptr, nullptr},
    {8, kPageText, nullptr, nullptr, "pages"},
    {9, kSmallSaves.c_str(), nullptr, nullptr, "fts"},
    {10, kIdLeavesTheIndex.c_str(), nullptr, nullptr, "fts"},
    {11, kChangeTimeStamps, "pages", "stat_ctime_ns", "pages"},
    {12, kCjkPairs.c_str(), nullptr, nullptr, "blocks"},
    {13, kLoweredPageText.c_str(), nullptr, nullptr, "pages"},
    {14, kCjkPrefixes.c_str(), nullptr, nullptr, "blocks"},
    {15, kAnchoredBlocks, "blocks", "anchored", "blocks"},
};

}  // namespace wiki
