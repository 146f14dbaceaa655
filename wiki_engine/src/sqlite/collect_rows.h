// Reading every row of a statement into values, by one of two rules that
// the caller picks by name:
//   collect_rows: the first row `read` cannot read fails the whole read;
//   collect_readable_rows: a row `read` cannot read is left out, silently
//     unless the caller names `what` it reads: then each one is logged as
//     "skipping unreadable {what} row: {error}".
// Under both a failing step fails the read. `read` takes a Row and returns
// a WikiResult of the value.
#pragma once

#include <spdlog/spdlog.h>

#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "wiki_engine/sqlite/statement.h"
#include "wiki_engine/wiki_error.h"

namespace wiki {

template <typename Read>
using RowValue = typename std::invoke_result_t<Read&, const Row&>::value_type;

namespace collect_rows_detail {

// Steps `stmt` to its end, keeping each row `read` reads; a row it cannot
// read goes to `unreadable`, whose failure ends the read with that error.
template <typename Read, typename Unreadable>
WikiResult<std::vector<RowValue<Read>>> collect(Statement& stmt, Read& read,
                                                Unreadable unreadable) {
  std::vector<RowValue<Read>> values;
  for (;;) {
    WIKI_ASSIGN_OR_RETURN(bool has_row, stmt.step());
    if (!has_row) return values;
    auto value = read(stmt.row());
    if (value.ok()) {
      values.push_back(std::move(value).value());
    } else {
      WIKI_TRY(unreadable(std::move(value).error()));
    }
  }
}

}  // namespace collect_rows_detail

template <typename Read>
WikiResult<std::vector<RowValue<Read>>> collect_rows(Statement& stmt, Read read) {
  return collect_rows_detail::collect(stmt, read, [&stmt](WikiError error) -> WikiResult<void> {
    // A cached statement must not stay in the middle of its rows.
    stmt.reset();
    return failure(std::move(error));
  });
}

template <typename Read>
WikiResult<std::vector<RowValue<Read>>> collect_readable_rows(Statement& stmt, Read read,
                                                              std::string_view what = {}) {
  return collect_rows_detail::collect(stmt, read, [what](const WikiError& error) {
    if (!what.empty()) spdlog::warn("skipping unreadable {} row: {}", what, error.display());
    return WikiResult<void>();
  });
}

}  // namespace wiki
