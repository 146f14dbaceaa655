#include "sqlite/scoped_pragma.h"

#include "wiki_engine/sqlite/statement.h"

namespace wiki {

std::optional<int64_t> read_pragma(Connection& conn, const std::string& name) {
  auto stmt = conn.cached("PRAGMA " + name);
  if (!stmt.ok()) return std::nullopt;
  auto row = (*stmt)->step();
  std::optional<int64_t> value;
  if (row.ok() && *row) {
    if (auto read = (*stmt)->row().int64(0); read.ok()) value = *read;
  }
  // Reset at once: a statement left stepping would hold its read open.
  (*stmt)->reset();
  return value;
}

ScopedPragma::ScopedPragma(Connection& conn, std::string name, int64_t value)
    : conn_(conn), name_(std::move(name)) {
  std::optional<int64_t> was = read_pragma(conn_, name_);
  if (!was) return;
  if (conn_.exec("PRAGMA " + name_ + " = " + std::to_string(value)).ok()) was_ = was;
}

ScopedPragma::~ScopedPragma() {
  // A destructor cannot return an error, so a failure here is dropped.
  if (was_) (void)conn_.exec("PRAGMA " + name_ + " = " + std::to_string(*was_));
}

}  // namespace wiki
