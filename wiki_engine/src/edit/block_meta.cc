/*
 * Stores a block's metadata, its review note and a history row for its verification status. One
 * entry point wraps the work in its own transaction; the other runs on a connection whose caller
 * must already have one open, or a failure midway could leave some of the writes in place. The
 * earlier row is read first because it both chooses between update and insert and supplies the old
 * status for the history.
 */
#include "wiki_engine/edit/block_meta.h"

#include <optional>
#include <string>

#include "store/block_meta_table.h"
#include "store/properties_table.h"
#include "store/review_history_table.h"
#include "wiki_engine/sqlite/transaction.h"
#include "wiki_engine/util/clock.h"
#include "wiki_engine/util/unicode.h"

namespace wiki {
namespace {

// `args` are bound by position, so their order must match the parameters of `sql`.
template <typename... Args>
WikiResult<void> run(Connection& conn, const char* sql, const Args&... args) {
  WIKI_ASSIGN_OR_RETURN(Statement stmt, conn.prepare(sql));
  WIKI_TRY(stmt.bind_all(args...));
  return stmt.run();
}

// The block's metadata row as this update finds it.
struct PreviousMeta {
  // Kept apart from `verification`, which may be empty for a stored row too and so can't tell
  // whether there is one.
  bool exists = false;
  std::optional<std::string> verification;
};

WikiResult<PreviousMeta> previous_meta(Connection& conn, std::string_view block_id) {
  WIKI_ASSIGN_OR_RETURN(Statement stmt, conn.prepare(block_meta_table::kSelectVerification));
  WIKI_TRY(stmt.bind(1, block_id));
  WIKI_ASSIGN_OR_RETURN(bool has_row, stmt.step());
  if (!has_row) return PreviousMeta{};
  WIKI_ASSIGN_OR_RETURN(std::optional<std::string> verification, stmt.row().optional_text(0));
  return PreviousMeta{true, std::move(verification)};
}

std::optional<std::string> text_of(const std::optional<Provenance>& v) {
  if (!v) return std::nullopt;
  return std::string(to_text(*v));
}

std::optional<std::string> text_of(const std::optional<VerificationStatus>& v) {
  if (!v) return std::nullopt;
  return std::string(to_text(*v));
}

// The conversion is exact, so a float 0.9 is passed on as about 0.89999998, not as the double 0.9.
std::optional<double> widened(const std::optional<float>& v) {
  if (!v) return std::nullopt;
  return static_cast<double>(*v);
}

// The note as stored and as recorded in history: trimmed, none when blank.
std::optional<std::string> trimmed_note(const std::optional<std::string>& note) {
  if (!note) return std::nullopt;
  const std::string_view trimmed = trim_unicode(*note);
  if (trimmed.empty()) return std::nullopt;
  return std::string(trimmed);
}

}  // namespace

WikiResult<void> set_block_meta(const WikiIndex& index, std::string_view block_id,
                                const BlockMetaUpdate& update) {
  WIKI_ASSIGN_OR_RETURN(PooledConnection conn, index.connection());
  // Declared after `conn`, so it is destroyed before the pooled connection is given up. An error
  // in the write returns before the commit.
  WIKI_ASSIGN_OR_RETURN(Transaction tx, Transaction::begin(conn.get()));
  WIKI_TRY(write_block_meta(conn.get(), block_id, update));
  return tx.commit();
}

WikiResult<void> write_block_meta(Connection& conn, std::string_view block_id,
                                  const BlockMetaUpdate& u) {
  // Read inside the transaction, so the history's "from" is the value this
  // update replaces even when another update of the block runs at once.
  WIKI_ASSIGN_OR_RETURN(PreviousMeta previous, previous_meta(conn, block_id));
  const int64_t now = now_unix_seconds();
  const std::optional<std::string> source = text_of(u.source);
  const std::optional<std::string> verification = text_of(u.verification);
  if (previous.exists) {
    WIKI_TRY(run(conn, block_meta_table::kUpdateGiven, source, u.source_doc, u.source_locator,
                 u.model_id, widened(u.confidence), verification, u.agent_session_id, u.reviewed_by,
                 u.reviewed_at, block_id));
  } else {
    // Defaults apply to a new row only; the update above passes absent values on as absent. The
    // block id comes first here but last in the update.
    WIKI_TRY(run(conn, block_meta_table::kInsert, block_id, source.value_or("user_created"),
                 u.source_doc, u.source_locator, u.model_id, widened(u.confidence),
                 verification.value_or("unreviewed"), u.agent_session_id, u.reviewed_by,
                 u.reviewed_at, now));
  }

  const std::optional<std::string> note = trimmed_note(u.review_note);
  // The clear flag wins over a note given with it, and a note of only white space deletes as well.
  // With neither flag nor note, the stored note is left untouched.
  if (u.clear_review_note || (u.review_note && !note)) {
    WIKI_TRY(run(conn, properties_table::kDeleteReviewNote, block_id));
  } else if (note) {
    WIKI_TRY(run(conn, properties_table::kUpsertReviewNote, block_id, *note));
  }

  // A row is added whenever the update carries a status, even one equal to the old. The default
  // "unreviewed" of a new row is not recorded. A missing review time becomes `now` here, while the
  // metadata statements get it as given.
  if (verification) {
    WIKI_TRY(run(conn, review_history_table::kInsertWithNewId, block_id, previous.verification,
                 *verification, u.reviewed_by, u.reviewed_at.value_or(now), note, now));
  }
  return {};
}

}  // namespace wiki
