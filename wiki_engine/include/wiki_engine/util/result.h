// Result<T, E>: either a value or an error, never both. Errors are values in
// this code base; no exception crosses a module boundary.
#pragma once

#include <cassert>
#include <type_traits>
#include <utility>
#include <variant>

namespace wiki {

// Wraps an error so that Result can be built from it without ambiguity,
// also when T and E are the same type.
template <typename E>
struct Failure {
  E error;
};

template <typename E>
Failure<std::decay_t<E>> failure(E&& error) {
  return Failure<std::decay_t<E>>{std::forward<E>(error)};
}

template <typename T, typename E>
class [[nodiscard]] Result {
 public:
  using value_type = T;
  using error_type = E;

  template <typename U = T, typename = std::enable_if_t<std::is_constructible_v<T, U&&> &&
                                                        !std::is_same_v<std::decay_t<U>, Result>>>
  Result(U&& value) : v_(std::in_place_index<0>, std::forward<U>(value)) {}
  template <typename G>
  Result(Failure<G> f) : v_(std::in_place_index<1>, std::move(f.error)) {}

  bool ok() const { return v_.index() == 0; }
  explicit operator bool() const { return ok(); }

  T& value() & {
    assert(ok());
    return std::get<0>(v_);
  }
  const T& value() const& {
    assert(ok());
    return std::get<0>(v_);
  }
  T&& value() && {
    assert(ok());
    return std::get<0>(std::move(v_));
  }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T&& operator*() && { return std::move(*this).value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }

  E& error() & {
    assert(!ok());
    return std::get<1>(v_);
  }
  const E& error() const& {
    assert(!ok());
    return std::get<1>(v_);
  }
  E&& error() && {
    assert(!ok());
    return std::get<1>(std::move(v_));
  }

 private:
  std::variant<T, E> v_;
};

// Result<void, E>: success carries nothing.
template <typename E>
class [[nodiscard]] Result<void, E> {
 public:
  using value_type = void;
  using error_type = E;

  Result() = default;
  template <typename G>
  Result(Failure<G> f) : v_(std::in_place_index<1>, std::move(f.error)) {}

  bool ok() const { return v_.index() == 0; }
  explicit operator bool() const { return ok(); }

  E& error() & {
    assert(!ok());
    return std::get<1>(v_);
  }
  const E& error() const& {
    assert(!ok());
    return std::get<1>(v_);
  }
  E&& error() && {
    assert(!ok());
    return std::get<1>(std::move(v_));
  }

 private:
  std::variant<std::monostate, E> v_;
};

}  // namespace wiki

// Returns the error of a Result-valued expression from the enclosing
// function, which must return a Result with the same error type.
#define WIKI_TRY(expr)                                                             \
  do {                                                                             \
    auto wiki_try_r_ = (expr);                                                     \
    if (!wiki_try_r_.ok()) return ::wiki::failure(std::move(wiki_try_r_).error()); \
  } while (0)

// Evaluates a Result-valued expression; on success moves its value into
// `lhs` (a declaration or an lvalue), on failure returns the error.
#define WIKI_ASSIGN_OR_RETURN(lhs, expr) \
  WIKI_ASSIGN_OR_RETURN_IMPL_(WIKI_CONCAT_(wiki_aor_, __LINE__), lhs, expr)
#define WIKI_CONCAT_INNER_(a, b) a##b
#define WIKI_CONCAT_(a, b) WIKI_CONCAT_INNER_(a, b)
#define WIKI_ASSIGN_OR_RETURN_IMPL_(tmp, lhs, expr)              \
  auto tmp = (expr);                                             \
  if (!tmp.ok()) return ::wiki::failure(std::move(tmp).error()); \
  lhs = std::move(tmp).value()
