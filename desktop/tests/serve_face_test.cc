// `diduraziv serve` run as a process and spoken to over HTTP: the guard
// (Host, Origin, token), the reply marking, the embedded front end, and how
// it holds up against slow or many clients, stops and restarts.
#include <httplib.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <latch>
#include <memory>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>

#include "desktop/serve_parts/connection_limiter.h"
#include "desktop/shell/security_policy.h"
#include "support/process.h"
#include "support/raw_connection.h"
#include "support/scratch_dir.h"
#include "wiki_engine/json/reader.h"
#include "wiki_engine/util/hash.h"

namespace wiki {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::all_closed_within;
using testing::Background;
using testing::Connections;
using testing::RawConnection;
using testing::ScratchDir;
using Clock = std::chrono::steady_clock;

// Reads the line serve prints once it listens into `port` and `token`.
void read_serve_url(Background& server, int& port, std::string& token) {
  std::optional<std::string> line = server.read_line(std::chrono::seconds(10));
  ASSERT_TRUE(line.has_value());
  std::smatch m;
  ASSERT_TRUE(
      std::regex_match(*line, m, std::regex(R"(http://127\.0\.0\.1:(\d+)/\?token=([0-9a-f]{32}))")))
      << *line;
  port = std::stoi(m[1]);
  token = m[2];
}

class ServeFace : public ::testing::Test {
 protected:
  void SetUp() override {
    server_ = std::make_unique<Background>(std::vector<std::string>{
        DIDURAZIV_EXE, "serve", "--port", "0", "--root", root_.path().string()});
    read_serve_url(*server_, port_, token_);
    client_ = std::make_unique<httplib::Client>("127.0.0.1", port_);
  }

  // A tokened call on a connection of its own, answered within 10 s.
  httplib::Result tokened_call() {
    httplib::Client client("127.0.0.1", port_);
    client.set_connection_timeout(10s);
    client.set_read_timeout(10s);
    return client.Post("/ipc/wiki_root", with_token(), "{}", "application/json");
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
  // wiki_root as one kept-alive request in raw form.
  std::string raw_root_call() const {
    return "POST /ipc/wiki_root HTTP/1.1\r\nHost: " + here() + "\r\nX-Diduraziv-Token: " + token_ +
           "\r\nContent-Type: application/json\r\nContent-Length: 2\r\n\r\n{}";
  }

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
        texts[w] += "writer " + std::to_string(w) + " round " + std::to_string(round) + " line " +
                    std::to_string(line) + "\n";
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

// `serve` on `root` with its start-up sync held until `release` exists
// (the sync's test hook), once it has printed its address.
struct HeldServe {
  HeldServe(const fs::path& root, const fs::path& release)
      : server((::setenv("DIDURAZIV_SYNC_HOLD_UNTIL", release.c_str(), 1),
                std::vector<std::string>{DIDURAZIV_EXE, "serve", "--port", "0", "--root",
                                         root.string()})) {
    ::unsetenv("DIDURAZIV_SYNC_HOLD_UNTIL");
    read_serve_url(server, port, token);
  }
  Background server;
  int port = 0;
  std::string token;
};

// The start-up sync held until a file appears (the sync's test hook): the
// address, the front end and what needs no index come while it runs; a
// page list asked meanwhile waits and then lists what the sync found.
TEST(ServeFaceStartupSync, AnswersAtOnceAndIndexCommandsOnceTheSyncIsOver) {
  ScratchDir root;
  ScratchDir hold;
  fs::create_directories(root.path() / "pages");
  std::ofstream(root.path() / "pages/before-start.md") << "# Before start\n";
  const fs::path release = hold.path() / "release";
  HeldServe held(root.path(), release);
  Background& server = held.server;
  const int port = held.port;
  const std::string& token = held.token;
  const httplib::Headers tokened = {{"X-Diduraziv-Token", token}};
  auto call = [&](const char* command) {
    httplib::Client client("127.0.0.1", port);
    client.set_read_timeout(60s);
    return client.Post((std::string("/ipc/") + command).c_str(), tokened, "{}", "application/json");
  };
  auto body_of = [](const httplib::Result& r) { return r ? r->body : std::string("<none>"); };

  httplib::Client browser("127.0.0.1", port);
  auto page = browser.Get("/");
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200);
  EXPECT_EQ(body_of(call("wiki_indexing")), "true");
  EXPECT_EQ(body_of(call("wiki_root")), "\"" + root.path().string() + "\"");

  std::future<httplib::Result> listed =
      std::async(std::launch::async, [&] { return call("wiki_list_pages"); });
  // The sync cannot end before the release, so neither can the list.
  EXPECT_EQ(listed.wait_for(0s), std::future_status::timeout);
  EXPECT_EQ(body_of(call("wiki_indexing")), "true");
  std::ofstream(release).put('\n');

  const httplib::Result pages = listed.get();
  ASSERT_TRUE(pages);
  EXPECT_EQ(pages->status, 200) << pages->body;
  EXPECT_NE(pages->body.find("pages/before-start.md"), std::string::npos) << pages->body;
  EXPECT_EQ(body_of(call("wiki_indexing")), "false");
  EXPECT_EQ(server.stop(), 0);
}

// A stop that comes while the sync is indexing ends the process with 0: the
// exit must not tear down the index and the loggers under the sync's thread.
TEST(ServeFaceStartupSync, AStopWhileTheSyncIndexesEndsTheProcessCleanly) {
  ScratchDir root;
  ScratchDir hold;
  fs::create_directories(root.path() / "pages");
  for (int i = 0; i < 2000; ++i) {
    std::ofstream(root.path() / "pages" / ("p" + std::to_string(i) + ".md"))
        << "# Page " << i << "\n\nText that links [[p" << i + 1 << "]].\n";
  }
  const fs::path release = hold.path() / "release";
  HeldServe held(root.path(), release);
  std::ofstream(release).put('\n');
  // The sync removes the file as it begins; two thousand pages keep it busy.
  while (fs::exists(release)) std::this_thread::sleep_for(5ms);
  EXPECT_EQ(held.server.stop(), 0);
}

TEST_F(ServeFace, StopsCleanlyOnSigterm) { EXPECT_EQ(server_->stop(), 0); }

// An idle connection may wait 5 s for its next request; stopping must not
// wait for it, whether it has carried a request or not yet.
TEST_F(ServeFace, StopsAtOnceWithIdleKeptAliveConnectionsOpen) {
  RawConnection used(port_);
  used.send(raw_root_call());
  ASSERT_EQ(used.read_reply(5s).rfind("HTTP/1.1 200 ", 0), 0u);
  RawConnection fresh(port_);
  std::this_thread::sleep_for(200ms);
  const auto start = Clock::now();
  EXPECT_EQ(server_->stop(), 0);
  EXPECT_LT(Clock::now() - start, 3s);
}

// Half the slow clients send one header line a second and never end the
// head; the other half send a whole tokened head, then one body byte a
// second. A call of an ordinary client is answered meanwhile, and every
// slow client is cut off once its deadline has passed.
TEST_F(ServeFace, SlowClientsAreCutOffWithoutHoldingUpACall) {
  Connections slow;
  const std::string host = "Host: " + here() + "\r\n";
  for (int i = 0; i < 100; ++i) {
    slow.push_back(std::make_unique<RawConnection>(port_));
    if (i % 2 == 0) {
      slow.back()->send("POST /ipc/wiki_root HTTP/1.1\r\n" + host);
    } else {
      slow.back()->send("POST /ipc/wiki_root HTTP/1.1\r\n" + host + "X-Diduraziv-Token: " + token_ +
                        "\r\nContent-Type: application/json\r\n" +
                        "Content-Length: 100000\r\n\r\n{");
    }
  }
  std::atomic<bool> dripping = true;
  std::thread drip([&] {
    while (dripping) {
      for (std::size_t i = 0; i < slow.size(); ++i)
        slow[i]->send(i % 2 == 0 ? "X-Drip: 1\r\n" : " ");
      for (int step = 0; step < 10 && dripping; ++step) std::this_thread::sleep_for(100ms);
    }
  });

  const auto start = Clock::now();
  auto r = tokened_call();
  const auto took = Clock::now() - start;
  EXPECT_TRUE(all_closed_within(slow, 30s));
  dripping = false;
  drip.join();
  ASSERT_TRUE(r) << httplib::to_string(r.error());
  EXPECT_EQ(r->status, 200);
  EXPECT_LT(took, 10s);
}

// Each refusal comes as soon as the head is in (no body byte is sent here),
// with its own text, and ends the connection.
TEST_F(ServeFace, RefusesAtTheHeadAndClosesTheConnection) {
  struct Case {
    const char* what;
    std::string headers;
    std::string status_line;
    std::string text;
  };
  const std::string tokened = "X-Diduraziv-Token: " + token_ + "\r\n";
  const std::string invalid = "bad request: invalid Content-Length";
  const std::vector<Case> cases = {
      {"wrong token",
       "X-Diduraziv-Token: " + std::string(32, '0') + "\r\nContent-Length: 100000\r\n",
       "HTTP/1.1 403 ", "forbidden: missing or wrong token"},
      {"no token, huge body", "Content-Length: 10000000000\r\n", "HTTP/1.1 403 ",
       "forbidden: missing or wrong token"},
      {"over the cap", tokened + "Content-Length: 268435457\r\n", "HTTP/1.1 413 ",
       "request body too large"},
      {"2^64", tokened + "Content-Length: 18446744073709551616\r\n", "HTTP/1.1 413 ",
       "request body too large"},
      {"negative", tokened + "Content-Length: -1\r\n", "HTTP/1.1 400 ", invalid},
      {"not a number", tokened + "Content-Length: ten\r\n", "HTTP/1.1 400 ", invalid},
      {"two lengths", tokened + "Content-Length: 2\r\nContent-Length: 3\r\n", "HTTP/1.1 400 ",
       invalid},
      {"repeated length", tokened + "Content-Length: 2\r\nContent-Length: 2\r\n", "HTTP/1.1 400 ",
       invalid},
  };
  for (const Case& c : cases) {
    Connections raw;
    raw.push_back(std::make_unique<RawConnection>(port_));
    raw[0]->send("POST /ipc/wiki_root HTTP/1.1\r\nHost: " + here() + "\r\n" + c.headers +
                 "Content-Type: application/json\r\n\r\n");
    const std::string reply = raw[0]->read_reply(5s);
    EXPECT_EQ(reply.rfind(c.status_line, 0), 0u) << c.what << ": " << reply;
    EXPECT_NE(reply.find("\r\nConnection: close\r\n"), std::string::npos)
        << c.what << ": " << reply;
    EXPECT_TRUE(reply.ends_with("\r\n\r\n" + c.text)) << c.what << ": " << reply;
    EXPECT_TRUE(all_closed_within(raw, 10s)) << c.what;
  }
  auto r = tokened_call();
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 200);
}

// The peak resident size of process `pid` in bytes, since it was last reset.
std::size_t peak_resident_bytes(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stoul(line.substr(6)) * 1024;
  }
  return 0;
}

// A client without the token offers a gigabyte: serve answers at the head,
// closes, and holds none of it.
TEST_F(ServeFace, AGigabyteOfferedWithoutTheTokenIsNeverHeld) {
  ASSERT_EQ(tokened_call()->status, 200);
  // Resets the peak to what the process holds now.
  std::ofstream("/proc/" + std::to_string(server_->pid()) + "/clear_refs") << "5";
  const std::size_t idle = peak_resident_bytes(server_->pid());
  ASSERT_GT(idle, 0u);

  constexpr std::size_t kOffered = std::size_t{1} << 30;
  RawConnection raw(port_);
  raw.send("POST /ipc/wiki_write HTTP/1.1\r\nHost: " + here() +
           "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(kOffered) +
           "\r\n\r\n");
  const std::string piece(1 << 20, 'x');
  std::size_t sent = 0;
  while (sent < kOffered) {
    const ssize_t n = ::send(raw.fd(), piece.data(), piece.size(), MSG_NOSIGNAL);
    if (n <= 0) break;
    sent += static_cast<std::size_t>(n);
  }
  EXPECT_LT(sent, kOffered) << "serve took the whole body";
  auto r = tokened_call();
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 200);
  EXPECT_LE(peak_resident_bytes(server_->pid()), idle + (std::size_t{20} << 20));
}

// More connections than one peer may hold, all slow: the oldest are closed
// at once to make room, and a call still gets through. A body that has
// not arrived yet (here one that needs no token) does not protect its
// connection.
TEST_F(ServeFace, AFloodOfSlowConnectionsFromOnePeerDoesNotShutOutACall) {
  struct Case {
    const char* what;
    std::string opening;
  };
  const std::vector<Case> cases = {
      {"silent", ""},
      {"body pending",
       "POST /index.html HTTP/1.1\r\nHost: " + here() + "\r\nContent-Length: 1000\r\n\r\n{"},
  };
  for (const Case& c : cases) {
    Connections flood;
    for (std::size_t i = 0; i < kMaxConnectionsPerPeer + 44; ++i) {
      flood.push_back(std::make_unique<RawConnection>(port_));
      flood.back()->send(c.opening);
    }
    auto r = tokened_call();
    ASSERT_TRUE(r) << c.what << ": " << httplib::to_string(r.error());
    EXPECT_EQ(r->status, 200) << c.what;
    // Well before the 5 s a slow connection may take.
    std::this_thread::sleep_for(1s);
    std::size_t closed = 0;
    for (auto& connection : flood) closed += connection->closed_by_server() ? 1 : 0;
    EXPECT_GE(closed, 44u) << c.what;
  }
}

// While serve cannot accept (stopped here), the kernel keeps a burst of
// connections pending instead of dropping all but a handful.
TEST_F(ServeFace, KeepsABurstOfConnectionsPendingWhileBusy) {
  server_->send_signal(SIGSTOP);
  Connections burst;
  for (int i = 0; i < 200; ++i) burst.push_back(std::make_unique<RawConnection>(port_, false));
  int connected = 0;
  for (auto& c : burst) connected += c->connected_within(2s) ? 1 : 0;
  server_->send_signal(SIGCONT);
  EXPECT_EQ(connected, 200);
}

// Far more writes at once than one peer may hold connections: some are
// refused, but every write that reached the disk was answered 200.
TEST_F(ServeFace, EveryWriteOfABurstThatRanIsAnswered) {
  constexpr int kWrites = 1500;
  std::vector<int> status(kWrites, 0);
  std::latch start(kWrites);
  std::vector<std::thread> writers;
  for (int i = 0; i < kWrites; ++i) {
    writers.emplace_back([&, i] {
      httplib::Client client("127.0.0.1", port_);
      // The queue of one burst, not a slow server: the writes take turns.
      client.set_read_timeout(120s);
      const JsonValue args = {{"page", "pages/burst-" + std::to_string(i) + ".md"},
                              {"content", "burst " + std::to_string(i) + "\n"}};
      start.arrive_and_wait();
      auto r = client.Post("/ipc/wiki_write", with_token(), args.dump(), "application/json");
      status[i] = r ? r->status : -1;
    });
  }
  for (auto& t : writers) t.join();

  int answered = 0, written = 0;
  for (int i = 0; i < kWrites; ++i) {
    const bool on_disk = fs::exists(root_.path() / ("pages/burst-" + std::to_string(i) + ".md"));
    written += on_disk ? 1 : 0;
    answered += status[i] == 200 ? 1 : 0;
    EXPECT_EQ(on_disk, status[i] == 200) << "write " << i << " answered " << status[i];
  }
  EXPECT_EQ(written, answered);
  EXPECT_GT(answered, 0);
  // Still serving afterwards.
  auto r = tokened_call();
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 200);
}

TEST_F(ServeFace, EveryAnswerCarriesTheSecurityHeaders) {
  struct Case {
    const char* what;
    std::function<httplib::Result()> request;
    int status;
    const char* cache_control;  // commands' replies are never stored
  };
  const std::vector<Case> cases = {
      {"page", [&] { return client_->Get("/"); }, 200, "no-cache"},
      {"missing file", [&] { return client_->Get("/no/such/file.js"); }, 404, ""},
      {"result", [&] { return post("/ipc/wiki_root", with_token()); }, 200, "no-store"},
      {"error", [&] { return post("/ipc/wiki_no_such_command", with_token()); }, 400, "no-store"},
      {"refusal", [&] { return post("/ipc/wiki_root", {}); }, 403, "no-store"},
  };
  for (const Case& c : cases) {
    auto r = c.request();
    ASSERT_TRUE(r) << c.what;
    EXPECT_EQ(r->status, c.status) << c.what;
    EXPECT_EQ(r->get_header_value("Content-Security-Policy"), shell::content_security_policy())
        << c.what;
    EXPECT_EQ(r->get_header_value("Referrer-Policy"), "no-referrer") << c.what;
    EXPECT_EQ(r->get_header_value("X-Content-Type-Options"), "nosniff") << c.what;
    EXPECT_EQ(r->get_header_value("Cache-Control"), c.cache_control) << c.what;
  }
}

// Without TCP_NODELAY each reply on a reused connection waits for the
// client's delayed ACK, 40 ms or more. The middle time of ten calls is
// judged, so that a busy machine slowing a few of them does not count.
// The server's end of a connection is the socket of its process whose peer
// is the test's end: it must carry TCP_NODELAY, or each small reply on a
// kept-alive connection waits for the client's delayed acknowledgement.
// Read from the socket itself (a copy of the server's descriptor), so the
// check does not depend on how busy the machine is.
TEST_F(ServeFace, AnswersCallsOnAKeptAliveConnectionWithoutWaitingForAcks) {
  RawConnection browser(port_);
  for (int i = 0; i < 3; ++i) {
    browser.send(raw_root_call());
    const std::string reply = browser.read_reply(10s);
    ASSERT_EQ(reply.rfind("HTTP/1.1 200 ", 0), 0u) << "call " << i << ": " << reply;
    ASSERT_NE(reply.find("\r\n\r\n\"" + root_.path().string() + "\""), std::string::npos) << reply;
  }
  sockaddr_in ours{};
  socklen_t length = sizeof ours;
  ASSERT_EQ(::getsockname(browser.fd(), reinterpret_cast<sockaddr*>(&ours), &length), 0);

  const int process = static_cast<int>(::syscall(SYS_pidfd_open, server_->pid(), 0));
  ASSERT_GE(process, 0) << std::strerror(errno);
  int checked = 0;
  for (const fs::directory_entry& e :
       fs::directory_iterator("/proc/" + std::to_string(server_->pid()) + "/fd")) {
    const int fd = static_cast<int>(
        ::syscall(SYS_pidfd_getfd, process, std::stoi(e.path().filename().string()), 0));
    if (fd < 0) continue;
    sockaddr_in peer{};
    socklen_t peer_length = sizeof peer;
    if (::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peer_length) == 0 &&
        peer.sin_family == AF_INET && peer.sin_port == ours.sin_port) {
      int nodelay = 0;
      socklen_t size = sizeof nodelay;
      ASSERT_EQ(::getsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &nodelay, &size), 0);
      EXPECT_NE(nodelay, 0) << "the server's end of the connection waits for acknowledgements";
      ++checked;
    }
    ::close(fd);
  }
  ::close(process);
  EXPECT_EQ(checked, 1) << "the server's end of the connection was not found";
}

// The processes whose command line is exactly `argv`, other than `except`.
std::vector<pid_t> processes_running(const std::vector<std::string>& argv, pid_t except) {
  std::string wanted;
  for (const std::string& a : argv) wanted += a + '\0';
  std::vector<pid_t> found;
  for (const fs::directory_entry& e : fs::directory_iterator("/proc")) {
    const std::string name = e.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream in(e.path() / "cmdline", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    const pid_t pid = std::stoi(name);
    if (text.str() == wanted && pid != except) found.push_back(pid);
  }
  return found;
}

// The new instance runs the executable by its path, so the process list
// names it, and keeps the name it was first called by as argv[0].
TEST_F(ServeFace, RestartRunsTheExecutableByItsPathUnderTheOriginalName) {
  // The new instance outlives the old one; as its subreaper this test can
  // reap it.
  ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
  const std::vector<std::string> argv = {"diduraziv-under-test", "serve", "--port", "0", "--root",
                                         root_.path().string()};
  Background old(argv, DIDURAZIV_EXE);
  int port = 0;
  std::string token;
  read_serve_url(old, port, token);
  httplib::Client(("127.0.0.1"), port)
      .Post("/ipc/wiki_app_restart", {{"X-Diduraziv-Token", token}}, "{}", "application/json");
  int new_port = 0;
  read_serve_url(old, new_port, token);
  std::vector<pid_t> restarted = processes_running(argv, old.pid());
  EXPECT_EQ(old.stop(), 0);
  ASSERT_EQ(restarted.size(), 1u);
  const pid_t pid = restarted[0];
  std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
  std::string shown;
  std::getline(comm, shown);
  const fs::path exe = fs::read_symlink("/proc/" + std::to_string(pid) + "/exe");
  ::kill(pid, SIGTERM);
  int status = 0;
  ::waitpid(pid, &status, 0);
  prctl(PR_SET_CHILD_SUBREAPER, 0);
  EXPECT_EQ(shown, "diduraziv");
  EXPECT_EQ(exe, fs::canonical(DIDURAZIV_EXE));
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

}  // namespace
}  // namespace wiki
