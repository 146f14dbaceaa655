#include "store/cjk_pairs.h"

#include <unicode/utf8.h>

#include <cstdint>

#include "store/fts5_module.h"
#include "wiki_engine/util/cjk_text.h"

namespace wiki {
namespace {

using TokenCallback = int (*)(void*, int, const char*, int, int, int);

// The tokenizer has no state; the module only needs a pointer that is
// not null.
char tokenizer_instance;

int create_tokenizer(void*, const char**, int, Fts5Tokenizer** out) {
  *out = reinterpret_cast<Fts5Tokenizer*>(&tokenizer_instance);
  return SQLITE_OK;
}

void delete_tokenizer(Fts5Tokenizer*) {}

// The pairs of each run, in order, at consecutive positions; in a
// document also the run's last character after them.
int tokenize(Fts5Tokenizer*, void* context, int flags, const char* text, int size,
             TokenCallback token) {
  const bool document = (flags & FTS5_TOKENIZE_QUERY) == 0;
  const auto* bytes = reinterpret_cast<const uint8_t*>(text);
  int previous = -1;  // where the run's last character so far begins; -1 outside a run
  int previous_end = 0;
  bool paired = false;
  auto end_run = [&]() -> int {
    int rc = SQLITE_OK;
    if (previous >= 0 && (document || !paired)) {
      rc = token(context, 0, text + previous, previous_end - previous, previous, previous_end);
    }
    previous = -1;
    paired = false;
    return rc;
  };
  int32_t i = 0;
  while (i < size) {
    const int32_t at = i;
    UChar32 c;
    U8_NEXT(bytes, i, size, c);
    if (c < 0 || !is_cjk_char(static_cast<char32_t>(c))) {
      if (const int rc = end_run(); rc != SQLITE_OK) return rc;
      continue;
    }
    if (previous >= 0) {
      if (const int rc = token(context, 0, text + previous, i - previous, previous, i);
          rc != SQLITE_OK) {
        return rc;
      }
      paired = true;
    }
    previous = at;
    previous_end = i;
  }
  return end_run();
}

void has_cjk_function(sqlite3_context* context, int, sqlite3_value** args) {
  const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(args[0]));
  const int size = sqlite3_value_bytes(args[0]);
  sqlite3_result_int(context, text && has_cjk(std::string_view(text, size)) ? 1 : 0);
}

}  // namespace

WikiResult<void> register_cjk_pairs(Connection& conn) {
  WIKI_ASSIGN_OR_RETURN(fts5_api * api, fts5_of(conn));
  fts5_tokenizer tokenizer{create_tokenizer, delete_tokenizer, tokenize};
  if (api->xCreateTokenizer(api, "wiki_cjk_pairs", nullptr, &tokenizer, nullptr) != SQLITE_OK) {
    return failure(WikiError::sql("cannot add wiki_cjk_pairs"));
  }
  // Innocuous, as the triggers of `blocks` call it.
  constexpr int kFlags = SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS;
  if (sqlite3_create_function_v2(conn.handle(), "wiki_has_cjk", 1, kFlags, nullptr,
                                 has_cjk_function, nullptr, nullptr, nullptr) != SQLITE_OK) {
    return failure(WikiError::sql(sqlite3_errmsg(conn.handle())));
  }
  return {};
}

}  // namespace wiki
