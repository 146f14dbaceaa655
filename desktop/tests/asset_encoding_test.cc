/*
 * Table-driven checks of two header choices for serving assets: whether an Accept-Encoding value
 * lets Brotli be sent, and which Cache-Control value a path gets.
 */
#include "desktop/serve_parts/asset_encoding.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace wiki {
namespace {

TEST(AssetEncoding, BrotliIsSentOnlyToAClientThatAcceptsIt) {
  struct Case {
    std::string accept_encoding;
    bool brotli;
  };
  // An explicit br entry outranks the wildcard in either order, so "*, br;q=0" and "br;q=0, *"
  // both refuse. Names match whole and in either case: "BR" passes, "xbr" fails.
  const std::vector<Case> cases = {
      {"gzip, deflate, br", true},
      {"br", true},
      {"BR", true},
      {"gzip,br", true},
      {" br ; q=0.5 , gzip", true},
      {"br;q=1", true},
      {"br;q=1.000", true},
      {"br;q=0.001", true},
      {"*", true},
      {"gzip, *;q=0.1", true},
      {"", false},
      {"gzip, deflate", false},
      {"identity", false},
      {"br;q=0", false},
      {"br;q=0.000, gzip", false},
      {"br;Q=0", false},
      {"*;q=0", false},
      {"*, br;q=0", false},
      {"br;q=0, *", false},
      // A weight that is not one is no acceptance.
      {"br;q=2", false},
      {"br;q=1.5", false},
      {"br;q=abc", false},
      {"brotli", false},
      {"xbr", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(accepts_brotli(c.accept_encoding), c.brotli) << "\"" << c.accept_encoding << "\"";
  }
}

TEST(AssetEncoding, HashedBundlesAreCachedForAYearAndTheRestRevalidated) {
  // 31536000 seconds is 365 days of 86400 seconds.
  const std::string year = "public, max-age=31536000, immutable";
  struct Case {
    std::string path;
    std::string cache_control;
  };
  // assets.js starts with the same letters as the assets directory but lies outside it, so it must
  // be revalidated.
  const std::vector<Case> cases = {
      {"assets/index-ZM0QujY-.js", year}, {"assets/KaTeX_Main-Regular-B22Nviop.woff2", year},
      {"index.html", "no-cache"},         {"app-icon.png", "no-cache"},
      {"assets.js", "no-cache"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(asset_cache_control(c.path), c.cache_control) << c.path;
  }
}

}  // namespace
}  // namespace wiki
