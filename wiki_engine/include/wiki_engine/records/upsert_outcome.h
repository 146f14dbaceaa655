// What indexing one page file did to the page's rows.
#pragma once

#include <cstdint>

namespace wiki {

struct UpsertOutcome {
  enum class Kind {
    Unchanged,  // not a Markdown file, or its stored content hash is equal
    Updated,    // the page's rows were replaced
    Deleted,    // the file is gone; its rows (if any) were removed
  };
  Kind kind = Kind::Unchanged;
  uint64_t blocks = 0;  // Updated: blocks rows written
  uint64_t refs = 0;    // Updated: refs rows written

  static UpsertOutcome unchanged() { return {Kind::Unchanged, 0, 0}; }
  static UpsertOutcome updated(uint64_t blocks, uint64_t refs) {
    return {Kind::Updated, blocks, refs};
  }
  static UpsertOutcome deleted() { return {Kind::Deleted, 0, 0}; }
};

}  // namespace wiki
