/*
 * Collects filter conditions as SQL fragments and renders them either as a WHERE clause or as a
 * test of a single block. Both forms draw on one list of values, so the same bind() serves
 * whichever text was used. Conditions, placeholders and values keep the order in which they were
 * added.
 */
#include "query/block_filters.h"

#include <utility>

namespace wiki {

void BlockConditions::add(std::string_view clause, std::vector<std::string> values) {
  add(clause, clause, std::move(values));
}

void BlockConditions::add(std::string_view set_clause, std::string_view per_block_clause,
                          std::vector<std::string> values) {
  // Only views are kept, so the clause text must outlive this object, as string literals do.
  clauses_.push_back(set_clause);
  per_block_clauses_.push_back(per_block_clause);
  for (std::string& value : values) values_.push_back(std::move(value));
}

void BlockConditions::add_property(const PropertyFilter& filter) {
  if (filter.value) {
    add("b.id IN (SELECT block_id FROM properties WHERE key = ? AND value = ?)",
        "EXISTS (SELECT 1 FROM properties WHERE block_id = b.id AND key = ? AND value = ?)",
        {filter.key, *filter.value});
  } else {
    add("b.id IN (SELECT block_id FROM properties WHERE key = ?)",
        "EXISTS (SELECT 1 FROM properties WHERE block_id = b.id AND key = ?)", {filter.key});
  }
}

void BlockConditions::add_tag(const std::string& tag) {
  // The "+" keeps the per-block test on the block's own references
  // (idx_refs_src), not on every reference of the tag.
  add("b.id IN (SELECT src_block FROM refs WHERE kind = 'tag' AND target = ?)",
      "EXISTS (SELECT 1 FROM refs WHERE src_block = b.id AND +kind = 'tag' AND +target = ?)",
      {tag});
}

std::string BlockConditions::joined(ConditionForm form) const {
  // The two lists grow together, so being empty holds for both.
  const std::vector<std::string_view>& clauses =
      form == ConditionForm::kSet ? clauses_ : per_block_clauses_;
  std::string out;
  for (size_t i = 0; i < clauses.size(); ++i) {
    if (i) out += " AND ";
    out += clauses[i];
  }
  return out;
}

std::string BlockConditions::where_clause() const {
  return clauses_.empty() ? "" : "WHERE " + joined(ConditionForm::kSet);
}

std::string BlockConditions::per_block_test() const {
  // The parentheses let the test stand inside a larger expression, and "1" is true for every
  // block.
  return clauses_.empty() ? "1" : "(" + joined(ConditionForm::kPerBlock) + ")";
}

// After a tag and a key with a value there are three values: bound from 1, they take positions 1
// to 3 and 4 is returned.
WikiResult<int> BlockConditions::bind(Statement& stmt, int first) const {
  int index = first;
  for (const std::string& value : values_) WIKI_TRY(stmt.bind(index++, value));
  return index;
}

}  // namespace wiki
