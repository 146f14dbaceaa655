// One file of a page's attachments folder as the listing shows it, and what
// a rename of one came to.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>

#include "wiki_engine/json/record.h"

namespace wiki {

struct Attachment {
  std::string name;           // the file name, undecodable bytes as U+FFFD
  std::string relative_path;  // "<stem>.assets/<name>": how the page refers to it
  uint64_t size_bytes = 0;
  bool referenced = false;  // the page's text mentions the path or the name
};

template <>
struct RecordTraits<Attachment> {
  static constexpr std::string_view name = "Attachment";
  static inline const auto fields = std::make_tuple(
      field("name", &Attachment::name), field("relative_path", &Attachment::relative_path),
      field("size_bytes", &Attachment::size_bytes), field("referenced", &Attachment::referenced));
};

// A rename's outcome; the two refusals are the caller's to word.
enum class AttachmentRenameOutcome {
  Renamed,
  NotFound,       // no file (links followed) at the old path
  AlreadyExists,  // an entry of the new name is in the folder
};

struct AttachmentRename {
  AttachmentRenameOutcome outcome = AttachmentRenameOutcome::Renamed;
  std::string new_relative_path;  // "<stem>.assets/<new name>"
};

}  // namespace wiki
