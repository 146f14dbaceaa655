// The embedded front end against the files it was built from: each stored
// compressed, each decoded once per process however many ask at once.
#include "desktop/shell/decoded_assets.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "desktop/channel/embedded_assets.h"
#include "support/built_assets.h"

namespace wiki {
namespace {

namespace fs = std::filesystem;
using testing::built_asset;

// Checks the embedded asset table against the folder it was built from, then the decoder behind
// it. decoded_asset hands out a view of a copy kept for the process, while brotli_decode decodes
// whatever bytes it is given. The asset_decodings counter belongs to the whole process, so its
// value is meaningful only as a difference between two readings.
TEST(DecodedAssets, EveryBuiltFileIsEmbeddedCompressedAndDecodesToItsBytes) {
  std::set<std::string> built;
  for (const fs::directory_entry& e : fs::recursive_directory_iterator(DIDURAZIV_ASSET_DIR)) {
    if (e.is_regular_file()) {
      built.insert(fs::relative(e.path(), DIDURAZIV_ASSET_DIR).generic_string());
    }
  }
  // Comparing sets works both ways: a built file missing from the table and an entry with no file
  // both fail.
  std::set<std::string> embedded;
  for (const EmbeddedAsset& asset : embedded_assets()) {
    embedded.insert(std::string(asset.path));
    std::optional<std::string_view> plain = shell::decoded_asset(asset.brotli);
    ASSERT_TRUE(plain.has_value()) << asset.path;
    EXPECT_TRUE(*plain == built_asset(asset.path)) << asset.path;
  }
  EXPECT_EQ(embedded, built);
  // The start page and the scripts are stored smaller than they are.
  const EmbeddedAsset* index = find_embedded_asset("index.html");
  ASSERT_NE(index, nullptr);
  EXPECT_LT(index->brotli.size(), built_asset("index.html").size());
}

TEST(DecodedAssets, AFileIsDecodedOnceHoweverManyAskForItAtOnce) {
  const EmbeddedAsset* index = find_embedded_asset("index.html");
  ASSERT_NE(index, nullptr);
  // Bytes at an address no other test has asked about.
  static const std::string stored(index->brotli);
  // Earlier tests may already have raised the counter, so the starting value is taken here.
  const std::size_t before = shell::asset_decodings();
  // Sized before any thread starts: each asker keeps a reference to its own element, which growing
  // the vector would break.
  std::vector<std::optional<std::string_view>> seen(8);
  std::vector<std::thread> askers;
  for (auto& view : seen) {
    askers.emplace_back([&view] {
      // Eight threads asking 50 times make 400 requests for one decoding.
      for (int i = 0; i < 50; ++i) view = shell::decoded_asset(stored);
    });
  }
  for (std::thread& t : askers) t.join();
  EXPECT_EQ(shell::asset_decodings(), before + 1);
  for (const auto& view : seen) {
    ASSERT_TRUE(view.has_value());
    // Compares addresses, since separate copies with equal text would pass a comparison of
    // contents.
    EXPECT_EQ(view->data(), seen[0]->data()) << "one decoded copy, handed to all";
    EXPECT_EQ(*view, built_asset("index.html"));
  }
}

TEST(DecodedAssets, BytesThatAreNotOneWholeBrotliStreamDecodeToNothing) {
  const EmbeddedAsset* index = find_embedded_asset("index.html");
  ASSERT_NE(index, nullptr);
  const std::string whole(index->brotli);
  // Shows that the uncut bytes decode, so the failures below come from the changes made to them.
  ASSERT_TRUE(shell::brotli_decode(whole).has_value());
  struct Case {
    const char* what;
    std::string bytes;
  };
  const std::vector<Case> cases = {
      {"nothing", ""},
      {"the first half", whole.substr(0, whole.size() / 2)},
      {"all but the last byte", whole.substr(0, whole.size() - 1)},
      {"a byte too many", whole + "x"},
      {"plain text", "<!doctype html><html></html>"},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(shell::brotli_decode(c.bytes).has_value()) << c.what;
  }
}

}  // namespace
}  // namespace wiki
