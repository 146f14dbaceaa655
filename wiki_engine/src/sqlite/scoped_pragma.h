// Reading a connection's integer pragmas, and setting one for an object's
// lifetime, then back to the value it had. A pragma whose value cannot be
// read, or that does not take the new value, is left alone. `name` is
// always one of the program's own, never outside input.
//
//   ScopedPragma fast(conn, "secure_delete", 0);
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "wiki_engine/sqlite/connection.h"

namespace wiki {

// The connection's value of the pragma; none when it cannot be read. The
// statement is prepared once per connection.
std::optional<int64_t> read_pragma(Connection& conn, const std::string& name);

class ScopedPragma {
 public:
  ScopedPragma(Connection& conn, std::string name, int64_t value);
  ~ScopedPragma();
  ScopedPragma(const ScopedPragma&) = delete;
  ScopedPragma& operator=(const ScopedPragma&) = delete;

 private:
  Connection& conn_;
  std::string name_;
  std::optional<int64_t> was_;  // set once the new value took
};

}  // namespace wiki
