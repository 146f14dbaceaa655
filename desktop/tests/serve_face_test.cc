// `diduraziv serve` run as a process and spoken to over HTTP: the guard
// (Host, Origin, token), the reply marking and the embedded front end.
#include <httplib.h>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>
#include <memory>
#include <optional>
#include <string>

#include "support/process.h"
#include "wiki_engine/json/reader.h"
#include "wiki_engine/util/hash.h"
#include "support/scratch_dir.h"
#include "support/serve_process.h"

namespace wiki {
namespace {

using testing::Background;
using testing::ScratchDir;

class ServeFace : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::ServeProcess serve = testing::start_serve(root_.path());
    ASSERT_TRUE(serve.process);
    server_ = std::move(serve.process);
    port_ = serve.port;
    token_ = serve.token;
    client_ = std::make_unique<httplib::Client>("127.0.0.1", port_);
  }

  httplib::Result post(const std::string& path, httplib::Headers headers,
                       const std::string& body = "{}", const char* type = "application/json") {
    return client_->Post(path.c_str(), headers, body, type);
  }
  httplib::Headers with_token(httplib::Headers headers = {}) {
    headers.emplace("X-Diduraziv-Token", token_);
    return headers;
  }
  std::string here() const { return "127.0.0.1:" + std::to_string(port_); }

  ScratchDir root_;
  std::unique_ptr<Background> server_;
  int port_ = 0;
  std::string token_;
  std::unique_ptr<httplib::Client> client_;
};

TEST_F(ServeFace, CommandWithTheTokenAnswersItsResult) {
  auto r = post("/ipc/wiki_root", with_token());
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 200);
  EXPECT_EQ(r->get_header_value("Content-Type"), "application/json");
  EXPECT_EQ(r->body, "\"" + root_.path().string() + "\"");

  auto localhost =
      post("/ipc/wiki_root", with_token({{"Host", "localhost:" + std::to_string(port_)},
                                         {"Origin", "http://localhost:" + std::to_string(port_)}}));
  ASSERT_TRUE(localhost);
  EXPECT_EQ(localhost->status, 200);
}

TEST_F(ServeFace, ErrorsAreJsonStringsWithStatus400) {
  struct Case {
    const char* path;
    const char* body;
    const char* type;
    std::string reply;
  };
  const std::vector<Case> cases = {
      {"/ipc/wiki_no_such_command", "{}", "application/json",
       R"("Command wiki_no_such_command not found")"},
      {"/ipc/", "{}", "application/json", R"("Command  not found")"},
      {"/ipc/wiki_root", "{", "application/json",
       R"("invalid JSON arguments: EOF while parsing an object at line 1 column 1")"},
      {"/ipc/wiki_root", "[1]", "application/json", R"("JSON arguments must be an object")"},
  };
  for (const Case& c : cases) {
    auto r = post(c.path, with_token(), c.body, c.type);
    ASSERT_TRUE(r) << c.path;
    EXPECT_EQ(r->status, 400) << c.path << " " << c.body;
    EXPECT_EQ(r->body, c.reply) << c.path << " " << c.body;
  }
}

TEST_F(ServeFace, RefusesRequestsWithoutTheTokenOrFromElsewhere) {
  struct Case {
    const char* what;
    httplib::Headers headers;
  };
  const std::vector<Case> cases = {
      {"no token", {}},
      {"wrong token", {{"X-Diduraziv-Token", std::string(32, '0')}}},
      {"token as bearer", {{"Authorization", "Bearer " + token_}}},
      {"foreign host", with_token({{"Host", "evil.example:" + std::to_string(port_)}})},
      {"other port", with_token({{"Host", "127.0.0.1:" + std::to_string(port_ + 1)}})},
      {"foreign origin", with_token({{"Origin", "http://evil.example"}})},
      {"opaque origin", with_token({{"Origin", "null"}})},
      {"two origins", with_token({{"Origin", "http://" + here()}, {"Origin", "http://" + here()}})},
  };
  for (const Case& c : cases) {
    auto r = post("/ipc/wiki_root", c.headers);
    ASSERT_TRUE(r) << c.what;
    EXPECT_EQ(r->status, 403) << c.what;
    EXPECT_EQ(r->body.rfind("forbidden: ", 0), 0u) << c.what << ": " << r->body;
  }
  // The front end's files need no token but do need this server's Host.
  auto page = client_->Get("/", {{"Host", "evil.example"}});
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 403);
}

TEST_F(ServeFace, ServesTheEmbeddedFrontEnd) {
  auto page = client_->Get(("/?token=" + token_).c_str());
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200);
  EXPECT_EQ(page->get_header_value("Content-Type"), "text/html; charset=utf-8");
  EXPECT_NE(page->body.find("<html"), std::string::npos);
  auto missing = client_->Get("/no/such/file.js");
  ASSERT_TRUE(missing);
  EXPECT_EQ(missing->status, 404);
}

// Two writers race on one page: each is answered, the file holds one of the
// two texts whole, and the index describes exactly those bytes.
TEST_F(ServeFace, ConcurrentWritesOfOnePageLeaveOneWholeTextIndexed) {
  const std::string page = "pages/race.md";
  const std::string page_file = (root_.path() / page).string();
  for (int round = 0; round < 10; ++round) {
    std::string texts[2];
    for (int w = 0; w < 2; ++w) {
      for (int line = 0; line < 2000; ++line)
        texts[w] += "writer " + std::to_string(w) + " round " + std::to_string(round) +
                    " line " + std::to_string(line) + "\n";
    }
    int status[2] = {0, 0};
    std::thread writers[2];
    for (int w = 0; w < 2; ++w) {
      writers[w] = std::thread([&, w] {
        httplib::Client client("127.0.0.1", port_);
        JsonValue args = {{"page", page}, {"content", texts[w]}};
        auto r = client.Post("/ipc/wiki_write", with_token(), args.dump(), "application/json");
        status[w] = r ? r->status : -1;
      });
    }
    for (auto& t : writers) t.join();
    EXPECT_EQ(status[0], 200);
    EXPECT_EQ(status[1], 200);

    std::ifstream in(page_file, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    const std::string on_disk = bytes.str();
    EXPECT_TRUE(on_disk == texts[0] || on_disk == texts[1]) << "round " << round;

    auto got = post("/ipc/wiki_get_page", with_token(), JsonValue{{"page", page}}.dump());
    ASSERT_TRUE(got);
    ASSERT_EQ(got->status, 200) << got->body;
    auto record = parse_json(got->body);
    ASSERT_TRUE(record.ok());
    EXPECT_EQ((*record)["content_hash"], content_hash(on_disk));
    EXPECT_EQ((*record)["size_bytes"], on_disk.size());
  }
}

TEST_F(ServeFace, StopsCleanlyOnSigterm) { EXPECT_EQ(server_->stop(), 0); }

}  // namespace
}  // namespace wiki
