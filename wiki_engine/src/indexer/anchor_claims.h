// Two page files may give the same block id: a page copied whole, a block
// pasted with its anchor, one anchor written twice in a page. The index
// holds one block per id, and the block that holds it keeps it, with its
// state, wherever a newcomer carrying the same anchor sorts: the newcomer
// is indexed under an id derived from its page, the id and its occurrence,
// with no state. The files stay as they are, so the duplicate anchor scan
// still finds them, and its repair renames the newcomers. The page does not
// count as unanchored for a newcomer: its file anchors the block.
//
// Inside one page the holder is the occurrence whose text equals the one
// indexed, else the one at the same occurrence number, else the first. An
// id nobody holds goes to the first occurrence the indexing meets. When the
// holder's block goes, a block that carries the id in its file takes it
// over (adopt_lost_ids): the id's state follows the id the files carry.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "indexer/page_rows.h"
#include "wiki_engine/sqlite/statement_cache.h"
#include "wiki_engine/store/block_state.h"
#include "wiki_engine/wiki_error.h"

namespace wiki {

// The id the `occurrence`-th block of the page that carries the anchor `id`
// (the first is 1) is indexed under when it does not hold the id: the same
// for every index of the same files. Every such id starts with
// kYieldedIdPrefix, a range a look-up reads in a few rows.
std::string yielded_block_id(std::string_view page_id, std::string_view id, int occurrence);
inline constexpr char kYieldedIdPrefix[] = "b-0";

// The ids drawn for blocks without an anchor start with kDrawnIdPrefix: a
// re-index passes on to the blocks that replace them (inherit_block_ids)
// only those no anchor gave. A drawn id that a file's anchor carries,
// written by anchoring or by hand, belongs to that anchor (Block::anchored)
// and goes where the anchor goes. No fresh anchor starts with either
// prefix (new_block_id).
inline constexpr char kDrawnIdPrefix[] = "b-1";
std::string drawn_block_id();
bool is_drawn_block_id(std::string_view id);

// A hash of a block's text, to find the occurrence that holds an id.
uint64_t block_text_hash(std::string_view content);

// Gives the occurrences of the anchor `id` in `rows` their ids: the one at
// `holder` (0-based) keeps `id`, every other one its yielded id; with no
// holder the page yields every occurrence.
void place_anchor(PageRows& rows, const std::string& id, std::optional<size_t> holder);

// The occurrence of `id` in `rows` that holds it for a holder whose text
// hashes to `content_hash` at occurrence number `occurrence`.
size_t holding_occurrence(const PageRows& rows, const std::string& id, uint64_t content_hash,
                          int occurrence);

// Settles, on the caller's transaction, the ids of `rows` (a page about to
// replace its rows) that the index holds: an id another page holds is
// yielded, and an id the page holds itself stays with the occurrence that
// holds it.
WikiResult<void> settle_held_block_ids(StatementCache& tx, PageRows& rows);

// For each of `lost` (ids whose blocks went) that no block holds now, a
// block whose file carries the id takes it over in place: the first such
// occurrence of the first such page in walk order. `restore` then writes
// back the state kept for the ids that were taken over.
WikiResult<void> adopt_lost_ids(
    StatementCache& tx, const std::vector<std::string>& lost,
    const std::function<WikiResult<void>(const std::vector<std::string>&)>& restore);

// adopt_lost_ids with the rows of `kept` written back for the ids taken
// over.
WikiResult<void> adopt_lost_ids(StatementCache& tx, const std::vector<std::string>& lost,
                                const KeptBlockState& kept);

}  // namespace wiki
