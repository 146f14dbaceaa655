/*
 * Runs a body on a new thread, either with a set stack size while the caller waits, or detached,
 * and reports a thread that cannot be created as error text.
 */
#include "desktop/runtime/startup_threads.h"

#include <pthread.h>

#include <cstring>
#include <memory>
#include <system_error>
#include <thread>

namespace wiki {
namespace {

void* run_body(void* arg) {
  std::unique_ptr<std::function<void()>> body(static_cast<std::function<void()>*>(arg));
  (*body)();
  return nullptr;
}

}  // namespace

Result<void, std::string> run_on_large_stack(std::function<void()> body) {
  // The pthread calls return their error code instead of setting errno, so it is passed in.
  auto error = [](int code) {
    return failure("unable to create thread with 8MiB stack: " + std::string(std::strerror(code)));
  };
  pthread_attr_t attr;
  if (int rc = pthread_attr_init(&attr); rc != 0) return error(rc);
  int rc = pthread_attr_setstacksize(&attr, kContextThreadStack);
  pthread_t thread;
  auto owned = std::make_unique<std::function<void()>>(std::move(body));
  if (rc == 0) rc = pthread_create(&thread, &attr, run_body, owned.get());
  pthread_attr_destroy(&attr);
  if (rc != 0) return error(rc);
  // Until here a failed create leaves the body to `owned`, which frees it. After a successful one
  // run_body deletes it, so keeping it would free it twice.
  owned.release();  // the thread owns it now
  pthread_join(thread, nullptr);
  return {};
}

Result<void, std::string> spawn_detached(std::function<void()> body) {
  try {
    std::thread(std::move(body)).detach();
  } catch (const std::system_error& e) {
    return failure("failed to spawn thread: " + e.code().message());
  }
  return {};
}

}  // namespace wiki
