#include "block_meta.h"

#include <optional>
#include <string>

#include "wiki_engine/sqlite/transaction.h"
#include "wiki_engine/util/clock.h"
#include "wiki_engine/util/unicode.h"

namespace wiki {
namespace {

constexpr char kPreviousVerification[] = "SELECT verification FROM block_meta WHERE block_id = ?";
constexpr char kInsertMeta[] =
    "INSERT INTO block_meta (block_id, source, source_doc, source_locator, model_id, confidence,"
    " verification, agent_session_id, reviewed_by, reviewed_at, created_at)"
    " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
// A parameter left NULL keeps its column: an update cannot clear a value.
constexpr char kUpdateMeta[] =
    "UPDATE block_meta SET source = COALESCE(?, source), source_doc = COALESCE(?, source_doc),"
    " source_locator = COALESCE(?, source_locator), model_id = COALESCE(?, model_id),"
    " confidence = COALESCE(?, confidence), verification = COALESCE(?, verification),"
    " agent_session_id = COALESCE(?, agent_session_id),"
    " reviewed_by = COALESCE(?, reviewed_by), reviewed_at = COALESCE(?, reviewed_at)"
    " WHERE block_id = ?";
constexpr char kDeleteNote[] = "DELETE FROM properties WHERE block_id = ? AND key = 'review_note'";
constexpr char kUpsertNote[] =
    "INSERT INTO properties (block_id, key, value) VALUES (?, 'review_note', ?)"
    " ON CONFLICT(block_id, key) DO UPDATE SET value = excluded.value";
constexpr char kInsertHistory[] =
    "INSERT INTO review_history (block_id, from_verification, to_verification, reviewed_by,"
    " reviewed_at, note, created_at) VALUES (?, ?, ?, ?, ?, ?, ?)";

template <typename... Args>
WikiResult<void> run(Connection& conn, const char* sql, const Args&... args) {
  WIKI_ASSIGN_OR_RETURN(Statement stmt, conn.prepare(sql));
  WIKI_TRY(stmt.bind_all(args...));
  return stmt.run();
}

// The block's metadata row as this update finds it.
struct PreviousMeta {
  bool exists = false;
  std::optional<std::string> verification;
};

WikiResult<PreviousMeta> previous_meta(Connection& conn, std::string_view block_id) {
  WIKI_ASSIGN_OR_RETURN(Statement stmt, conn.prepare(kPreviousVerification));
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
  return set_block_meta(conn.get(), block_id, update);
}

WikiResult<void> set_block_meta(Connection& conn, std::string_view block_id,
                                const BlockMetaUpdate& u) {
  WIKI_ASSIGN_OR_RETURN(Transaction tx, Transaction::begin(conn));
  // Read inside the transaction, so the history's "from" is the value this
  // update replaces even when another update of the block runs at once.
  WIKI_ASSIGN_OR_RETURN(PreviousMeta previous, previous_meta(conn, block_id));
  const int64_t now = now_unix_seconds();
  const std::optional<std::string> source = text_of(u.source);
  const std::optional<std::string> verification = text_of(u.verification);
  if (previous.exists) {
    WIKI_TRY(run(conn, kUpdateMeta, source, u.source_doc, u.source_locator, u.model_id,
                 widened(u.confidence), verification, u.agent_session_id, u.reviewed_by,
                 u.reviewed_at, block_id));
  } else {
    WIKI_TRY(run(conn, kInsertMeta, block_id, source.value_or("user_created"), u.source_doc,
                 u.source_locator, u.model_id, widened(u.confidence),
                 verification.value_or("unreviewed"), u.agent_session_id, u.reviewed_by,
                 u.reviewed_at, now));
  }

  const std::optional<std::string> note = trimmed_note(u.review_note);
  if (u.clear_review_note || (u.review_note && !note)) {
    WIKI_TRY(run(conn, kDeleteNote, block_id));
  } else if (note) {
    WIKI_TRY(run(conn, kUpsertNote, block_id, *note));
  }

  if (verification) {
    WIKI_TRY(run(conn, kInsertHistory, block_id, previous.verification, *verification,
                 u.reviewed_by, u.reviewed_at.value_or(now), note, now));
  }
  return tx.commit();
}

}  // namespace wiki
