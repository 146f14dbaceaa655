// WikiError: the engine's error value. Every operation of the engine
// returns a WikiResult<T>. The display texts are the ones users see.
#pragma once

#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "wiki_engine/util/result.h"

namespace wiki {

enum class WikiErrorKind {
  Io,             // "io error: {}"
  Sql,            // "sqlite error: {}"
  Pool,           // "pool error: {}"
  Parse,          // "parse error in {}: {}" (file, msg)
  OutsideRoot,    // "path outside wiki root: {}"
  BlockNotFound,  // "block not found: {}"
  PageNotFound,   // "page not found: {}"
  AmbiguousPage,  // "ambiguous page: {} -> {}" (target, candidates)
  RefCycle,       // "ref cycle detected: {}" (list)
  Migration,      // "schema migration failed: {}"
  Other,          // "other: {}"
  // A step with the language model failed: the provider's own text, a reply
  // that could not be read, or a plan that does not hold. "{}"
  Model,
  // Bringing a source into the raw area failed, in the import's own words. "{}"
  Import,
};

struct WikiError {
  WikiErrorKind kind = WikiErrorKind::Other;
  // The payload text: the I/O, SQLite or pool message, the path, the id, the
  // Parse `msg`, the AmbiguousPage `target`, or the Other text.
  std::string message;
  std::string file;                // Parse only
  std::vector<std::string> items;  // AmbiguousPage candidates, RefCycle list

  static WikiError io(std::string m) { return {WikiErrorKind::Io, std::move(m), {}, {}}; }
  static WikiError sql(std::string m) { return {WikiErrorKind::Sql, std::move(m), {}, {}}; }
  static WikiError pool(std::string m) { return {WikiErrorKind::Pool, std::move(m), {}, {}}; }
  static WikiError parse(std::string file, std::string msg) {
    return {WikiErrorKind::Parse, std::move(msg), std::move(file), {}};
  }
  static WikiError outside_root(std::string path) {
    return {WikiErrorKind::OutsideRoot, std::move(path), {}, {}};
  }
  static WikiError block_not_found(std::string id) {
    return {WikiErrorKind::BlockNotFound, std::move(id), {}, {}};
  }
  static WikiError page_not_found(std::string id) {
    return {WikiErrorKind::PageNotFound, std::move(id), {}, {}};
  }
  static WikiError ambiguous_page(std::string target, std::vector<std::string> candidates) {
    return {WikiErrorKind::AmbiguousPage, std::move(target), {}, std::move(candidates)};
  }
  static WikiError ref_cycle(std::vector<std::string> list) {
    return {WikiErrorKind::RefCycle, {}, {}, std::move(list)};
  }
  static WikiError migration(std::string m) {
    return {WikiErrorKind::Migration, std::move(m), {}, {}};
  }
  static WikiError other(std::string m) { return {WikiErrorKind::Other, std::move(m), {}, {}}; }
  static WikiError model(std::string m) { return {WikiErrorKind::Model, std::move(m), {}, {}}; }
  static WikiError import(std::string m) { return {WikiErrorKind::Import, std::move(m), {}, {}}; }
  // A JSON reading or writing error: "json: {}" behind "other: ".
  static WikiError json(const std::string& m) { return other("json: " + m); }

  // The text users see, e.g. "page not found: pages/a.md".
  std::string display() const;
  // Variant name and payload, e.g. Migration("migration 2 failed: ...").
  std::string debug() const;
};

template <typename T>
using WikiResult = Result<T, WikiError>;

// A result whose failure is a text, with that text made an error by `make`
// (WikiError::model, WikiError::import), for the steps that speak in texts.
template <typename T>
WikiResult<T> as_wiki_error(Result<T, std::string> result, WikiError (*make)(std::string)) {
  if (!result.ok()) return failure(make(std::move(result).error()));
  if constexpr (std::is_void_v<T>) {
    return {};
  } else {
    return std::move(result).value();
  }
}

}  // namespace wiki
