// Enumeration text tables: the value count is read from the enumeration
// itself, and texts map both ways exactly.
#include "wiki_engine/util/enum_texts.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace wiki {
namespace {

enum class Three { A, B, C };
enum class Narrow : uint8_t { X, Y };
enum class Gap { P, Q, R = 5 };
enum class One { Only };

// The count is what the static check in enum_texts compares against; it
// rests on how the compiler spells template arguments, so it is pinned here.
static_assert(enum_detail::named_value_count<Three>() == 3);
static_assert(enum_detail::named_value_count<Narrow>() == 2);
static_assert(enum_detail::named_value_count<Gap>() == 2);
static_assert(enum_detail::named_value_count<One>() == 1);

constexpr auto kThree = enum_texts<Three>("a", "b", "c");

TEST(EnumTexts, MapsValuesToTextsAndWholeTextsBack) {
  EXPECT_EQ(enum_text(kThree, Three::A), "a");
  EXPECT_EQ(enum_text(kThree, Three::C), "c");
  EXPECT_EQ(enum_from_text<Three>(kThree, "b"), Three::B);
  for (const char* text : {"", "B", "b ", "ab", "d"}) {
    EXPECT_EQ(enum_from_text<Three>(kThree, text), std::nullopt) << text;
  }
}

}  // namespace
}  // namespace wiki
