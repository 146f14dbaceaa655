// Replies of the page and block edits: what a block write, a block update,
// delete or move, a page rename and a page delete report to their caller,
// and why a guarded page write was refused.
#pragma once

#include <cstdint>
#include <string>

namespace wiki {

struct WriteBlockResult {
  std::string block_id;  // the new block
  std::string diff;
  bool committed = false;  // the page file was written; false for a dry run
};

struct BlockEditResult {
  std::string page;
  std::string block_id;
  std::string diff;
  bool committed = false;  // changed and not a dry run
  bool changed = false;    // the edit changes the page's text
};

// Why a guarded write of a whole page was refused: the hash the page has in
// the index.
struct HashMismatch {
  std::string expected;  // trimmed
  std::string current;
};

struct RenamePageResult {
  std::string from;
  std::string to;
  bool moved_assets = false;
  uint64_t rewritten_refs = 0;
};

struct DeletePageResult {
  std::string page;
  bool deleted_assets = false;
  uint64_t inbound_refs = 0;
};

}  // namespace wiki
