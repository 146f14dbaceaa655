// ChatStandIn: an OpenAI-compatible chat-completions service on 127.0.0.1,
// in the test process. It records every request it receives and answers
// each with the reply the test scripted last.
#pragma once

#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace wiki::testing {

class ChatStandIn {
 public:
  struct Seen {
    std::string method;
    std::string path;
    httplib::Headers headers;
    std::string body;
  };
  using Script = std::function<void(httplib::Response&)>;

  ChatStandIn() {
    auto handle = [this](const httplib::Request& request, httplib::Response& response) {
      Script script;
      {
        std::lock_guard<std::mutex> lock(mu_);
        seen_.push_back(Seen{request.method, request.path, request.headers, request.body});
        script = script_;
      }
      script(response);
    };
    server_.Post(".*", handle);
    server_.Get(".*", handle);
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    // A stop() that comes before the loop runs would be missed, and the
    // loop would never end.
    while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~ChatStandIn() {
    release_waits();
    server_.stop();
    thread_.join();
  }
  ChatStandIn(const ChatStandIn&) = delete;
  ChatStandIn& operator=(const ChatStandIn&) = delete;

  std::string base_url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/v1"; }

  void answer(Script script) {
    std::lock_guard<std::mutex> lock(mu_);
    script_ = std::move(script);
  }
  // Every request so far, in arrival order.
  std::vector<Seen> requests() const {
    std::lock_guard<std::mutex> lock(mu_);
    return seen_;
  }

  // A reply of `status` with `body` as `content_type`.
  static Script reply(int status, std::string body, std::string content_type = "application/json") {
    return [=](httplib::Response& response) {
      response.status = status;
      response.set_content(body, content_type.c_str());
    };
  }
  // A 200 reply whose first choice's message carries `content`, a JSON
  // string literal or null.
  static Script content(const std::string& content_json) {
    return reply(200, R"({"id":"cmpl-1","model":"served-model","choices":[{"index":0,)"
                      R"("message":{"role":"assistant","content":)" +
                          content_json + "}}]}");
  }

  // Holds the reply back for `wait` (or until the stand-in goes), then runs
  // `script`; with `head_first`, the head and a first part of the body are
  // sent before the wait.
  Script delayed(std::chrono::milliseconds wait, Script script, bool head_first = false) {
    if (!head_first) {
      return [this, wait, script](httplib::Response& response) {
        sleep_unless_released(wait);
        script(response);
      };
    }
    return [this, wait](httplib::Response& response) {
      response.status = 200;
      response.set_chunked_content_provider("application/json",
                                            [this, wait](size_t, httplib::DataSink& sink) {
                                              sink.write("{\"choices\":", 11);
                                              sleep_unless_released(wait);
                                              sink.done();
                                              return true;
                                            });
    };
  }

 private:
  void sleep_unless_released(std::chrono::milliseconds wait) {
    std::unique_lock<std::mutex> lock(wait_mu_);
    released_cv_.wait_for(lock, wait, [this] { return released_; });
  }
  void release_waits() {
    {
      std::lock_guard<std::mutex> lock(wait_mu_);
      released_ = true;
    }
    released_cv_.notify_all();
  }

  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
  mutable std::mutex mu_;
  std::vector<Seen> seen_;
  Script script_ = reply(500, "no reply scripted", "text/plain");
  std::mutex wait_mu_;
  std::condition_variable released_cv_;
  bool released_ = false;
};

}  // namespace wiki::testing
