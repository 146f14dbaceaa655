// The conditions a block listing is filtered by, built as constant SQL
// texts joined by AND with their values bound in order: nothing a caller
// sends is ever written into the SQL text.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "wiki_engine/records/search.h"
#include "wiki_engine/sqlite/statement.h"
#include "wiki_engine/wiki_error.h"

namespace wiki {

// Each condition comes in two forms with the same values: as a set the
// planner can start from (the blocks a tag holds, through the tag's
// references), and as a test of one block already read (through that
// block's own references), for a walk over the blocks in another order.
enum class ConditionForm { kSet, kPerBlock };

class BlockConditions {
 public:
  // `clause` holds one "?" for each of `values`; `b` names the block row.
  void add(std::string_view clause, std::vector<std::string> values);
  void add(std::string_view set_clause, std::string_view per_block_clause,
           std::vector<std::string> values);
  // The block has the filter's key, and its value when one is given.
  void add_property(const PropertyFilter& filter);
  // The block holds a tag reference whose target is `tag` exactly.
  void add_tag(const std::string& tag);

  bool empty() const { return clauses_.empty(); }
  // "WHERE c1 AND c2 ...", or "" without conditions.
  std::string where_clause() const;
  // "(c1 AND c2 ...)" in the per-block form, or "1" without conditions.
  std::string per_block_test() const;
  // Binds the values from parameter `first` on; returns the next free
  // position.
  WikiResult<int> bind(Statement& stmt, int first = 1) const;

 private:
  std::string joined(ConditionForm form) const;

  std::vector<std::string_view> clauses_;
  std::vector<std::string_view> per_block_clauses_;
  std::vector<std::string> values_;
};

}  // namespace wiki
