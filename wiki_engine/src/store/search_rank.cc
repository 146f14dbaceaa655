#include "store/search_rank.h"

#include <sqlite3.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "store/fts5_module.h"

namespace wiki {
namespace {

// Row token counts by rowid, valid for one data version of the file. A
// rowid far beyond the row count is not kept (the vector stays small).
struct KeptSizes {
  sqlite3* db = nullptr;
  const char* docsize_sql = nullptr;  // every row's counts of the one table ranked
  bool valid = false;
  unsigned int data_version = 0;
  std::vector<int32_t> by_rowid;  // -1: not read yet
  bool complete = false;          // every row's count is in by_rowid
};

// What one query computes once, as bm25 does: the phrase IDFs and the
// average row length; `freq` is scratch for the current row.
struct QueryData {
  double avgdl = 0.0;
  std::vector<double> idf;
  std::vector<double> freq;
  bool keep = false;  // the counts may be read from and added to KeptSizes
  sqlite3_int64 max_kept_rowid = 0;
};

void free_query_data(void* p) { delete static_cast<QueryData*>(p); }

// One FTS5 varint at `p` (SQLite's form: 7 bits a byte, high bit set while
// more follow, a ninth byte whole), or false past `end`.
bool read_varint(const unsigned char*& p, const unsigned char* end, uint64_t& value) {
  value = 0;
  for (int i = 0; i < 9; ++i) {
    if (p == end) return false;
    const unsigned char byte = *p++;
    if (i == 8) {
      value = (value << 8) | byte;
      return true;
    }
    value = (value << 7) | (byte & 0x7f);
    if (!(byte & 0x80)) return true;
  }
  return true;
}

// Every row's token count at once, from the table where FTS5 keeps them
// (one varint a column, summed as xColumnSize(-1) sums them): one pass in
// rowid order costs a small part of one lookup a row. Nothing is kept when
// the table cannot be read as expected, or its counts do not add up to the
// total FTS5 reports; the rows are then read one by one.
void keep_every_size(KeptSizes& kept, sqlite3_int64 max_rowid, sqlite3_int64 tokens) {
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(kept.db, kept.docsize_sql, -1, &stmt, nullptr) != SQLITE_OK) {
    sqlite3_finalize(stmt);
    return;
  }
  std::vector<int32_t> sizes;
  bool whole = true;
  sqlite3_int64 sum = 0;
  int rc = SQLITE_OK;
  while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    const sqlite3_int64 rowid = sqlite3_column_int64(stmt, 0);
    if (rowid < 0 || rowid > max_rowid) {
      whole = false;
      break;
    }
    const auto* p = static_cast<const unsigned char*>(sqlite3_column_blob(stmt, 1));
    const unsigned char* end = p + sqlite3_column_bytes(stmt, 1);
    uint64_t total = 0;
    while (p && p < end) {
      uint64_t column = 0;
      if (!read_varint(p, end, column)) {
        whole = false;
        break;
      }
      total += column;
    }
    if (!whole || total > INT32_MAX) {
      whole = false;
      break;
    }
    if (rowid >= static_cast<sqlite3_int64>(sizes.size())) sizes.resize(rowid + 1, -1);
    sizes[rowid] = static_cast<int32_t>(total);
    sum += static_cast<sqlite3_int64>(total);
  }
  sqlite3_finalize(stmt);
  if (whole && rc == SQLITE_DONE && sum == tokens) {
    kept.by_rowid = std::move(sizes);
    kept.complete = true;
  }
}

int count_row(const Fts5ExtensionApi*, Fts5Context*, void* user) {
  ++*static_cast<sqlite3_int64*>(user);
  return SQLITE_OK;
}

// The query's data, made on its first row. The kept counts are dropped
// here when the file changed since they were read.
int query_data(const Fts5ExtensionApi* api, Fts5Context* fts, KeptSizes& kept, QueryData** out) {
  auto* data = static_cast<QueryData*>(api->xGetAuxdata(fts, 0));
  if (data) {
    *out = data;
    return SQLITE_OK;
  }
  auto fresh = std::make_unique<QueryData>();
  const int phrases = api->xPhraseCount(fts);
  sqlite3_int64 rows = 0;
  sqlite3_int64 tokens = 0;
  int rc = api->xRowCount(fts, &rows);
  if (rc == SQLITE_OK) rc = api->xColumnTotalSize(fts, -1, &tokens);
  if (rc != SQLITE_OK) return rc;
  fresh->avgdl = static_cast<double>(tokens) / static_cast<double>(rows);
  sqlite3_int64 max_hits = 0;
  for (int i = 0; i < phrases; ++i) {
    sqlite3_int64 hits = 0;
    rc = api->xQueryPhrase(fts, i, &hits, count_row);
    if (rc != SQLITE_OK) return rc;
    max_hits = std::max(max_hits, hits);
    // A phrase in more than half the rows would get a negative IDF.
    double idf = std::log((rows - hits + 0.5) / (hits + 0.5));
    if (idf <= 0.0) idf = 1e-6;
    fresh->idf.push_back(idf);
  }
  fresh->freq.resize(phrases);
  // Changes of an open write transaction do not move the data version.
  fresh->keep = sqlite3_txn_state(kept.db, "main") != SQLITE_TXN_WRITE;
  if (fresh->keep) {
    unsigned int version = 0;
    if (sqlite3_file_control(kept.db, "main", SQLITE_FCNTL_DATA_VERSION, &version) != SQLITE_OK) {
      fresh->keep = false;
    } else if (!kept.valid || version != kept.data_version) {
      kept.by_rowid.clear();
      kept.complete = false;
      kept.data_version = version;
      kept.valid = true;
    }
    fresh->max_kept_rowid = 4 * rows + 4096;
    // A search that will rank a large part of the rows reads them all in
    // one pass in place of one lookup each.
    if (!kept.complete && 8 * max_hits > rows) {
      keep_every_size(kept, fresh->max_kept_rowid, tokens);
    }
  }
  data = fresh.release();
  rc = api->xSetAuxdata(fts, data, free_query_data);  // frees `data` on failure
  if (rc != SQLITE_OK) return rc;
  *out = data;
  return SQLITE_OK;
}

// The token count of the current row, from the kept counts when it is there.
int row_size(const Fts5ExtensionApi* api, Fts5Context* fts, KeptSizes& kept, const QueryData& data,
             int* size) {
  const sqlite3_int64 rowid = api->xRowid(fts);
  const bool keep = data.keep && rowid >= 0 && rowid <= data.max_kept_rowid;
  if (keep && rowid < static_cast<sqlite3_int64>(kept.by_rowid.size()) &&
      kept.by_rowid[rowid] >= 0) {
    *size = kept.by_rowid[rowid];
    return SQLITE_OK;
  }
  const int rc = api->xColumnSize(fts, -1, size);
  if (rc != SQLITE_OK || !keep) return rc;
  if (rowid >= static_cast<sqlite3_int64>(kept.by_rowid.size())) {
    kept.by_rowid.resize(rowid + 1, -1);
  }
  kept.by_rowid[rowid] = *size;
  return SQLITE_OK;
}

// bm25 of the current row; the arithmetic follows FTS5's own step by step.
void wiki_bm25(const Fts5ExtensionApi* api, Fts5Context* fts, sqlite3_context* ctx, int,
               sqlite3_value**) {
  constexpr double k1 = 1.2;
  constexpr double b = 0.75;
  KeptSizes& kept = *static_cast<KeptSizes*>(api->xUserData(fts));
  QueryData* data = nullptr;
  int rc = query_data(api, fts, kept, &data);
  int instances = 0;
  if (rc == SQLITE_OK) {
    std::fill(data->freq.begin(), data->freq.end(), 0.0);
    rc = api->xInstCount(fts, &instances);
  }
  for (int i = 0; rc == SQLITE_OK && i < instances; ++i) {
    int phrase = 0, column = 0, offset = 0;
    rc = api->xInst(fts, i, &phrase, &column, &offset);
    if (rc == SQLITE_OK) data->freq[phrase] += 1.0;
  }
  double D = 0.0;
  if (rc == SQLITE_OK) {
    int tokens = 0;
    rc = row_size(api, fts, kept, *data, &tokens);
    D = static_cast<double>(tokens);
  }
  if (rc != SQLITE_OK) {
    sqlite3_result_error_code(ctx, rc);
    return;
  }
  double score = 0.0;
  for (size_t i = 0; i < data->idf.size(); ++i) {
    const double f = data->freq[i];
    score += data->idf[i] * ((f * (k1 + 1.0)) / (f + k1 * (1 - b + b * D / data->avgdl)));
  }
  sqlite3_result_double(ctx, -1.0 * score);
}

void free_kept(void* p) { delete static_cast<KeptSizes*>(p); }

// `name` ranks the table whose token counts `docsize_sql` reads; each
// function keeps its own counts, as the two tables number their rows alike.
WikiResult<void> register_rank(fts5_api* api, sqlite3* db, const char* name,
                               const char* docsize_sql) {
  auto kept = std::make_unique<KeptSizes>();
  kept->db = db;
  kept->docsize_sql = docsize_sql;
  // On success the module owns `kept` and frees it with the connection.
  if (api->xCreateFunction(api, name, kept.get(), wiki_bm25, free_kept) != SQLITE_OK) {
    return failure(WikiError::sql(std::string("cannot add ") + name));
  }
  kept.release();
  return {};
}

}  // namespace

WikiResult<void> register_search_rank(Connection& conn) {
  WIKI_ASSIGN_OR_RETURN(fts5_api * api, fts5_of(conn));
  WIKI_TRY(register_rank(api, conn.handle(), "wiki_bm25", "SELECT id, sz FROM main.fts_docsize"));
  return register_rank(api, conn.handle(), "wiki_cjk_bm25",
                       "SELECT id, sz FROM main.fts_cjk_docsize");
}

}  // namespace wiki
