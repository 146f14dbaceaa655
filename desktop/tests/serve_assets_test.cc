// `diduraziv serve` answering for the embedded front end: the stored Brotli
// bytes to a client that accepts them, the built file to any other, whole
// whatever range or condition is asked, with the cache rules; and no reply,
// of a file or of a command, compressed on its way out.
#include <httplib.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "desktop/channel/embedded_assets.h"
#include "support/built_assets.h"
#include "support/raw_connection.h"
#include "support/scratch_dir.h"
#include "support/serve_process.h"

namespace wiki {
namespace {

using testing::built_asset;
using namespace std::chrono_literals;
using testing::RawConnection;
using testing::ScratchDir;

// 31536000 seconds is 365 days (365 * 86400). Expected for paths under assets/; the other embedded
// files must answer no-cache.
constexpr char kYear[] = "public, max-age=31536000, immutable";

// The largest file under assets/: the main script, when the front end is
// built, whose compression per request was the cost to avoid.
const EmbeddedAsset& largest_hashed_asset() {
  // Stays null when no path starts with assets/, and the return dereferences it, so a caller must
  // first know that such a file exists. Size means the stored Brotli bytes, not the built file; on
  // a tie the first one found is kept.
  const EmbeddedAsset* largest = nullptr;
  for (const EmbeddedAsset& asset : embedded_assets()) {
    if (!asset.path.starts_with("assets/")) continue;
    if (largest == nullptr || asset.brotli.size() > largest->brotli.size()) largest = &asset;
  }
  return *largest;
}

class ServeAssets : public ::testing::Test {
 protected:
  // A fatal failure here keeps the test body from running, so the cases can use the port and token
  // without checking the process again.
  void SetUp() override {
    serve_ = testing::start_serve(root_.path());
    ASSERT_NE(serve_.process, nullptr);
  }

  // A client that shows the reply as it came: no decoding, no coding
  // offered unless the case offers one.
  httplib::Result get(const std::string& path, const httplib::Headers& headers) {
    httplib::Client client("127.0.0.1", serve_.port);
    // The body is compared with the stored Brotli bytes, so the client must hand it over
    // undecoded.
    client.set_decompress(false);
    client.set_read_timeout(30s);
    return client.Get(path.c_str(), headers);
  }

  // Declared before serve_ and so destroyed after it: the root directory is still there while the
  // serve handle is torn down.
  ScratchDir root_;
  testing::ServeProcess serve_;
};

TEST_F(ServeAssets, AFileIsSentAsStoredOrAsBuiltAndAlwaysWhole) {
  // Has to come before largest_hashed_asset(), which needs at least one file under assets/. The
  // skip returns from the test.
  const bool has_hashed =
      std::any_of(embedded_assets().begin(), embedded_assets().end(),
                  [](const EmbeddedAsset& a) { return a.path.starts_with("assets/"); });
  if (!has_hashed) GTEST_SKIP() << "the front end is not built";
  const EmbeddedAsset& script = largest_hashed_asset();
  const std::string stored(script.brotli);
  const std::string built = built_asset(script.path);
  struct Case {
    const char* what;
    httplib::Headers headers;
    // Whether the stored form is expected; it selects both the Content-Encoding and the bytes
    // compared below.
    bool brotli;
  };
  // Headers may repeat a name, so the third case really sends two Accept-Encoding lines. A q of 0
  // refuses a coding even though it is named. The range and condition cases are ones that could
  // otherwise draw a 206, 416 or 304: bytes=0-99 would be 100 bytes, and a date in 2099 is later
  // than any change to the file. Here each must get a 200 with the full body.
  const std::vector<Case> cases = {
      {"br offered", {{"Accept-Encoding", "gzip, deflate, br"}}, true},
      {"any coding", {{"Accept-Encoding", "*"}}, true},
      {"br in a second header", {{"Accept-Encoding", "gzip"}, {"Accept-Encoding", "br"}}, true},
      {"gzip only", {{"Accept-Encoding", "gzip, deflate"}}, false},
      {"br refused", {{"Accept-Encoding", "br;q=0, gzip"}}, false},
      {"identity only", {{"Accept-Encoding", "identity"}}, false},
      {"no coding named", {}, false},
      {"a range", {{"Accept-Encoding", "br"}, {"Range", "bytes=0-99"}}, true},
      {"a range of the plain file", {{"Range", "bytes=100-"}}, false},
      {"a range past the end", {{"Accept-Encoding", "gzip"}, {"Range", "bytes=99999999-"}}, false},
      {"a suffix longer than the file", {{"Range", "bytes=-99999999"}}, false},
      {"two ranges", {{"Accept-Encoding", "br"}, {"Range", "bytes=0-1,5-9"}}, true},
      {"a tag condition", {{"Accept-Encoding", "br"}, {"If-None-Match", "*"}}, true},
      {"a date condition", {{"If-Modified-Since", "Thu, 01 Jan 2099 00:00:00 GMT"}}, false},
  };
  for (const Case& c : cases) {
    auto r = get("/" + std::string(script.path), c.headers);
    ASSERT_TRUE(r) << c.what;
    EXPECT_EQ(r->status, 200) << c.what;
    // An absent header reads as an empty string, so the plain cases check that no coding is
    // declared.
    EXPECT_EQ(r->get_header_value("Content-Encoding"), c.brotli ? "br" : "") << c.what;
    const std::string& wanted = c.brotli ? stored : built;
    // The sizes are compared first to give a short, readable failure; the contents go through
    // EXPECT_TRUE so that a mismatch does not print a whole script.
    EXPECT_EQ(r->body.size(), wanted.size()) << c.what;
    EXPECT_TRUE(r->body == wanted) << c.what;
    EXPECT_EQ(r->get_header_value("Content-Length"), std::to_string(wanted.size())) << c.what;
    EXPECT_EQ(r->get_header_value("Content-Range"), "") << c.what;
    EXPECT_EQ(r->get_header_value("Content-Type"), asset_content_type(script.path)) << c.what;
    EXPECT_EQ(r->get_header_value("Cache-Control"), kYear) << c.what;
    // Wanted on plain replies too: a cache must keep the two forms apart whichever it saw first.
    EXPECT_EQ(r->get_header_value("Vary"), "Accept-Encoding") << c.what;
  }
}

// All requests share one kept-alive connection, so each reply is read to its end before the next
// is sent. The request is written by hand with Host as its only header, so no client library can
// add an Accept-Encoding.
TEST_F(ServeAssets, EveryFileGoesPlainToAClientThatNamesNoCoding) {
  RawConnection browser(serve_.port);
  const std::string host = "127.0.0.1:" + std::to_string(serve_.port);
  for (const EmbeddedAsset& asset : embedded_assets()) {
    const std::string built = built_asset(asset.path);
    browser.send("GET /" + std::string(asset.path) + " HTTP/1.1\r\nHost: " + host + "\r\n\r\n");
    const std::string reply = browser.read_reply(20s);
    const std::size_t head_end = reply.find("\r\n\r\n");
    ASSERT_NE(head_end, std::string::npos) << asset.path << ": " << reply;
    // Keeps the line break of the last header, so the Cache-Control search below, which wants a
    // break on both sides, also matches when that header comes last. With the blank line found at
    // 200, the head is 202 characters and the body starts at 204.
    const std::string head = reply.substr(0, head_end + 2);
    EXPECT_EQ(head.rfind("HTTP/1.1 200 ", 0), 0u) << asset.path << ": " << head;
    EXPECT_EQ(head.find("Content-Encoding"), std::string::npos) << asset.path << ": " << head;
    const std::string cache = asset.path.starts_with("assets/") ? kYear : "no-cache";
    EXPECT_NE(head.find("\r\nCache-Control: " + cache + "\r\n"), std::string::npos)
        << asset.path << ": " << head;
    EXPECT_TRUE(reply.substr(head_end + 4) == built) << asset.path;
  }
}

TEST_F(ServeAssets, NoReplyIsCompressedOnItsWayOut) {
  struct Case {
    const char* what;
    std::function<httplib::Result(httplib::Client&, const httplib::Headers&)> request;
    int status;
    // Only the start is compared, as a refusal goes on with its reason. Readable text here also
    // shows that the body was not compressed without a header saying so.
    std::string body_start;
  };
  // Each reply is text a compressing server would compress for this client.
  const httplib::Headers offer = {{"Accept-Encoding", "br, gzip, deflate"}};
  const std::vector<Case> cases = {
      {"a missing file",
       [](httplib::Client& c, const httplib::Headers& h) { return c.Get("/no/such.js", h); }, 404,
       "not found"},
      {"a command's result",
       [&](httplib::Client& c, httplib::Headers h) {
         // The headers are taken by value, so the token goes into this case's copy and the shared
         // offer stays without one. The refusal case depends on that: it makes the same wiki_root
         // call and gets 403.
         h.emplace("X-Diduraziv-Token", serve_.token);
         return c.Post("/ipc/wiki_root", h, "{}", "application/json");
       },
       200, "\"" + root_.path().string() + "\""},
      {"a command's error",
       [&](httplib::Client& c, httplib::Headers h) {
         h.emplace("X-Diduraziv-Token", serve_.token);
         return c.Post("/ipc/wiki_no_such_command", h, "{}", "application/json");
       },
       400, "\"Command wiki_no_such_command not found\""},
      {"a refusal",
       [](httplib::Client& c, const httplib::Headers& h) {
         return c.Post("/ipc/wiki_root", h, "{}", "application/json");
       },
       403, "forbidden: "},
  };
  for (const Case& c : cases) {
    httplib::Client client("127.0.0.1", serve_.port);
    client.set_decompress(false);
    auto r = c.request(client, offer);
    ASSERT_TRUE(r) << c.what;
    EXPECT_EQ(r->status, c.status) << c.what;
    EXPECT_EQ(r->get_header_value("Content-Encoding"), "") << c.what;
    EXPECT_EQ(r->body.rfind(c.body_start, 0), 0u) << c.what << ": " << r->body;
  }
}

// Both paths must give the same stored bytes. With no-cache a browser may keep the page but has to
// ask again before using it, unlike the files under assets/.
TEST_F(ServeAssets, TheStartPageIsSentAsStoredAndRevalidatedOnEveryLoad) {
  for (const char* path : {"/", "/index.html"}) {
    auto r = get(path, {{"Accept-Encoding", "gzip, deflate, br"}});
    ASSERT_TRUE(r) << path;
    EXPECT_EQ(r->status, 200) << path;
    EXPECT_EQ(r->get_header_value("Content-Encoding"), "br") << path;
    EXPECT_TRUE(r->body == find_embedded_asset("index.html")->brotli) << path;
    EXPECT_EQ(r->get_header_value("Cache-Control"), "no-cache") << path;
  }
}

}  // namespace
}  // namespace wiki
