// The index of Chinese and Japanese text, `fts_cjk` (migrations.cc): the
// blocks whose content holds a CJK character (util/cjk_text.h), read by
// its tokenizer wiki_cjk_pairs. In a document each run of CJK characters
// gives its overlapping pairs of characters, then its last character
// alone (a run of one gives that character alone); nothing else is a
// token. So a run of two or more characters is in a text exactly when
// the query of its pairs, as a phrase, matches it, and every character
// of a text begins a token, so one character is found as a prefix. A
// query's run gives its pairs alone, or its one character.
//
// The SQL function wiki_has_cjk(text) tells which blocks have a row; the
// triggers keep the rows with the blocks. Every connection that writes
// blocks or reads `fts_cjk` needs both, from register_cjk_pairs.
#pragma once

#include "wiki_engine/sqlite/connection.h"
#include "wiki_engine/wiki_error.h"

namespace wiki {

WikiResult<void> register_cjk_pairs(Connection& conn);

}  // namespace wiki
