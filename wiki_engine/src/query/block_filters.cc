#include "query/block_filters.h"

#include <utility>

namespace wiki {

void BlockConditions::add(std::string_view clause, std::vector<std::string> values) {
  clauses_.push_back(clause);
  for (std::string& value : values) values_.push_back(std::move(value));
}

void BlockConditions::add_property(const PropertyFilter& filter) {
  if (filter.value) {
    add("b.id IN (SELECT block_id FROM properties WHERE key = ? AND value = ?)",
        {filter.key, *filter.value});
  } else {
    add("b.id IN (SELECT block_id FROM properties WHERE key = ?)", {filter.key});
  }
}

void BlockConditions::add_tag(const std::string& tag) {
  add("b.id IN (SELECT src_block FROM refs WHERE kind = 'tag' AND target = ?)", {tag});
}

std::string BlockConditions::where_clause() const {
  if (clauses_.empty()) return "";
  std::string where = "WHERE ";
  for (size_t i = 0; i < clauses_.size(); ++i) {
    if (i) where += " AND ";
    where += clauses_[i];
  }
  return where;
}

WikiResult<int> BlockConditions::bind(Statement& stmt, int first) const {
  int index = first;
  for (const std::string& value : values_) WIKI_TRY(stmt.bind(index++, value));
  return index;
}

}  // namespace wiki
