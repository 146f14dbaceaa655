// Inserts of many rows per statement. Each statement a bulk write saves
// is a program start, and each statement that writes the full-text index
// makes it flush its pending terms.
#pragma once

#include <algorithm>
#include <span>
#include <string>
#include <vector>

#include "wiki_engine/sqlite/statement_cache.h"
#include "wiki_engine/wiki_error.h"

namespace wiki {

// Rows per multi-row insert; far below SQLite's limit on parameters.
constexpr size_t kRowsPerInsert = 64;

// "<Head>(...), (...)" for 1 to kRowsPerInsert rows, built once: a bulk
// load runs these statements tens of thousands of times.
template <const char* Head, const char* Values>
const std::string& multi_row_sql(size_t rows) {
  static const std::vector<std::string> texts = [] {
    std::vector<std::string> out;
    std::string sql = Head;
    for (size_t i = 0; i < kRowsPerInsert; ++i) {
      if (i) sql += ", ";
      sql += Values;
      out.push_back(sql);
    }
    return out;
  }();
  return texts[rows - 1];
}

// Runs the insert for `items` in groups of kRowsPerInsert rows. The texts
// are bound unowned: `items` outlive each run, and the bindings are cleared
// before the caller's rows can go away.
template <const char* Head, const char* Values, typename T, typename Bind>
WikiResult<void> insert_rows(StatementCache& tx, std::span<const T> items, Bind bind) {
  for (size_t start = 0; start < items.size(); start += kRowsPerInsert) {
    const size_t count = std::min(kRowsPerInsert, items.size() - start);
    WIKI_ASSIGN_OR_RETURN(Statement * stmt, tx.get(multi_row_sql<Head, Values>(count)));
    int index = 0;
    for (size_t i = 0; i < count; ++i) WIKI_TRY(bind(*stmt, index, items[start + i]));
    auto ran = stmt->run();
    stmt->clear_bindings();
    WIKI_TRY(ran);
  }
  return {};
}

}  // namespace wiki
