// The byte ranges of a text already taken by a reference, so that a later
// candidate reaching into one is refused.
#pragma once

#include <cstddef>
#include <map>

namespace wiki {

// Only ranges that overlap none of the others are ever added, so they stay
// disjoint and sorted both by start and by end: the one starting last
// before a candidate's end is the only one that can reach into it.
class ClaimedRanges {
 public:
  bool overlaps(size_t begin, size_t end) const {
    auto it = by_begin_.lower_bound(end);
    if (it == by_begin_.begin()) return false;
    --it;
    return it->second > begin;
  }
  // [begin, end) must overlap no range claimed before.
  void claim(size_t begin, size_t end) { by_begin_.emplace(begin, end); }

 private:
  std::map<size_t, size_t> by_begin_;
};

}  // namespace wiki
