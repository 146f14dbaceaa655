// The replies of the media commands: where an attached file was stored,
// and an image of the wiki as a data URL.
#pragma once

#include <string>
#include <string_view>
#include <tuple>

#include "wiki_engine/json/record.h"

namespace wiki {

struct MediaAttachResult {
  std::string media_path;     // from the wiki root: "pages/Trip.assets/photo.png"
  std::string relative_path;  // from the page's folder: "Trip.assets/photo.png"
  std::string content_hash;   // of the stored bytes
};

template <>
struct RecordTraits<MediaAttachResult> {
  static constexpr std::string_view name = "MediaAttachResult";
  static inline const auto fields =
      std::make_tuple(field("media_path", &MediaAttachResult::media_path),
                      field("relative_path", &MediaAttachResult::relative_path),
                      field("content_hash", &MediaAttachResult::content_hash));
};

struct MediaDataUrl {
  std::string path;      // from the wiki root, as resolved before links are followed
  std::string data_url;  // "data:{mime};base64,{bytes}"
};

template <>
struct RecordTraits<MediaDataUrl> {
  static constexpr std::string_view name = "MediaDataUrl";
  static inline const auto fields = std::make_tuple(field("path", &MediaDataUrl::path),
                                                    field("data_url", &MediaDataUrl::data_url));
};

}  // namespace wiki
