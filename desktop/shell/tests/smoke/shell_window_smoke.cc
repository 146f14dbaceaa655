// Opens the window on a display, with a test page that calls a stub command,
// a refused built-in, an unknown command and loads two local images; the page
// reports what it saw and closes the window. Exits 0 when all was as expected.
#include <gtk/gtk.h>
#include <stdio.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <mutex>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "desktop/shell/window_app.h"

namespace {

using namespace wiki::shell;
namespace fs = std::filesystem;

// Both test images get these same bytes, so only their folder can explain why one loads and the
// other does not. loads() in kAppJs accepts an image only at a natural width of 2; a replacement
// must keep that width.
constexpr unsigned char kPng[] = {
    0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44,
    0x52, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x02, 0x08, 0x06, 0x00, 0x00, 0x00, 0x72,
    0xb6, 0x0d, 0x24, 0x00, 0x00, 0x00, 0x11, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9c, 0x63, 0xf8,
    0xcf, 0xc0, 0xf0, 0x1f, 0x84, 0x19, 0x60, 0x0c, 0x00, 0x47, 0xca, 0x07, 0xf9, 0x67, 0x59,
    0x6e, 0xb7, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};

// The inline script must not run: the policy allows scripts from 'self' only.
constexpr const char* kIndex = R"(<!doctype html>
<html><head><meta charset="utf-8"><title>DiduRaziv</title>
<script>window.inlineRan = true;</script>
<script src="/app.js"></script></head>
<body><div data-drag-region style="height:40px">title bar</div></body></html>)";

// SCOPE_FILE and OUTSIDE_FILE are placeholders that main() replaces with quoted strings before the
// page is served. The awaits fix the order: the page size is read and the report sent while the
// window still has its first size, then the window is shrunk, then closed.
constexpr const char* kAppJs = R"JS(
function loads(src) {
  return new Promise((resolve) => {
    const img = new Image();
    img.onload = () => resolve(img.naturalWidth === 2);
    img.onerror = () => resolve(false);
    img.src = src;
  });
}
async function failure(promise) {
  try { await promise; return 'no failure'; } catch (e) { return e; }
}
window.addEventListener('load', async () => {
  const shell = window.__DIDURAZIV__;
  const report = { api: typeof shell, inlineRan: window.inlineRan === true };
  try {
    const response = await fetch('ipc://localhost/echo_test', {
      method: 'POST', body: JSON.stringify({ word: 'pong' }) });
    const reply = await response.json();
    document.title = 'echo:' + reply.word;
  } catch (e) {
    document.title = 'echo failed: ' + e;
  }
  report.title = document.title;
  report.refusal = await failure(shell.invoke('plugin:window|set_title', { label: 'main', title: 'x' }));
  report.unknown = await failure(shell.invoke('no_such_command'));
  report.name = await shell.invoke('plugin:app|name');
  report.inside = await loads(shell.convertFileSrc(SCOPE_FILE));
  report.outside = await loads(shell.convertFileSrc(OUTSIDE_FILE));
  report.size = [window.innerWidth, window.innerHeight];
  // Leaving the application's origin is refused: the page stays.
  report.stayed = await new Promise((resolve) => {
    window.location.assign('asset://localhost/' + encodeURIComponent(SCOPE_FILE));
    setTimeout(() => resolve(window.location.href), 300);
  });
  await shell.invoke('report_test', report);
  await shell.invoke('shrink_test');
  await shell.window.close();
});
)JS";

// Collects the command's standard output. A failed popen gives an empty string, which
// window_size() turns into "none", so the size checks fail instead of crashing.
std::string run_command(const char* command) {
  std::string out;
  FILE* pipe = popen(command, "r");
  if (pipe == nullptr) return out;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  pclose(pipe);
  return out;
}

// Filled by worker threads while the window is open. The report and the two trees are written
// under the mutex; main() reads them without it, after joining the workers. The timer sets
// timed_out on the main thread, so that field needs no lock.
struct Observed {
  std::mutex mutex;
  nlohmann::json report;
  std::string window_tree;
  std::string shrunk_tree;
  bool timed_out = false;
};

// "WxH" of the window titled DiduRaziv in `xwininfo -root -tree` output.
std::string window_size(const std::string& tree) {
  // A line holding "DiduRaziv": (...) 1200x800+0+0 +360+92 gives "1200x800". The lazy match stops
  // at the first size followed by a plus sign, and the dot does not cross a line end, so another
  // window's size is not picked up.
  std::smatch m;
  if (!std::regex_search(tree, m, std::regex("\"DiduRaziv\":.*?\\s(\\d+x\\d+)\\+"))) return "none";
  std::cout << "window: " << m[1] << "\n";
  return m[1];
}

// Counted rather than ending at the first failure, so one run lists all failed checks; main()
// turns a count above zero into exit code 1.
int failures = 0;

void expect(bool ok, const std::string& what) {
  if (!ok) {
    std::cerr << "FAILED: " << what << "\n";
    ++failures;
  }
}

}  // namespace

int main() {
  // The process id keeps runs at the same time out of each other's folders.
  fs::path dir = fs::temp_directory_path() / ("shell-smoke-" + std::to_string(getpid()));
  fs::create_directories(dir / "scope");
  fs::create_directories(dir / "outside");
  for (const char* name : {"scope/in.png", "outside/out.png"}) {
    std::ofstream(dir / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(kPng), sizeof kPng);
  }
  // The temp folder is pointed at "scope" alone. "outside" lies next to it, not in it, which is
  // what makes out.png the file to refuse.
  BaseFolders folders;
  folders.temp = (dir / "scope").string();

  std::string app_js = kAppJs;
  // dump() adds the quotes and escapes, so the path lands in the script as a valid string literal.
  // Both uses of SCOPE_FILE are replaced.
  app_js = std::regex_replace(app_js, std::regex("SCOPE_FILE"),
                              nlohmann::json((dir / "scope/in.png").string()).dump());
  app_js = std::regex_replace(app_js, std::regex("OUTSIDE_FILE"),
                              nlohmann::json((dir / "outside/out.png").string()).dump());

  // The callbacks below hold references to these three, so they are declared here to outlive
  // run_window_app().
  Observed observed;
  std::vector<std::thread> workers;
  std::shared_ptr<WindowHandle> window;

  ShellConfig config;
  config.base_folders = folders;
  config.assets = [&](std::string_view path) -> std::optional<Asset> {
    if (path == "index.html") return Asset{kIndex, "text/html"};
    if (path == "app.js") return Asset{app_js, "text/javascript"};
    return std::nullopt;
  };
  // Runs on the GTK main thread, which is why workers can grow without a lock. The command name is
  // compared before the call is moved into a worker.
  config.dispatcher = [&](Call call) {
    if (call.command == "echo_test") {
      // Answer from another thread, as a command task does.
      workers.emplace_back([call = std::move(call)] {
        // The pause gives the dispatcher time to return, so the answer comes to a request that is
        // still waiting. The arguments go back unchanged: {"word":"pong"} becomes the title
        // "echo:pong".
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        call.reply(CallReply::result(call.args_json));
      });
    } else if (call.command == "report_test") {
      workers.emplace_back([&observed, call = std::move(call)] {
        // The child process runs off the main thread and outside the lock, so GTK goes on drawing
        // and handling events meanwhile. The reply comes last, since the page asks for the shrink
        // as soon as it has it.
        std::string tree = run_command("xwininfo -root -tree");
        {
          std::lock_guard lock(observed.mutex);
          // With false as its last argument parse() marks bad input as discarded instead of
          // throwing; an exception leaving this thread would end the process.
          observed.report = nlohmann::json::parse(call.args_json, nullptr, false);
          observed.window_tree = tree;
        }
        call.reply(CallReply::result("null"));
      });
    } else if (call.command == "shrink_test") {
      // Asks for far less than the minimum; GTK keeps the window at it.
      post_to_main([] {
        GList* windows = gtk_window_list_toplevels();
        for (GList* w = windows; w != nullptr; w = w->next) {
          const char* title = gtk_window_get_title(GTK_WINDOW(w->data));
          if (title != nullptr && std::string_view(title) == "DiduRaziv") {
            gtk_window_resize(GTK_WINDOW(w->data), 400, 300);
          }
        }
        // Frees the list cells alone; the windows in it belong to GTK.
        g_list_free(windows);
      });
      workers.emplace_back([&observed, call = std::move(call)] {
        // Resizing is asynchronous: the main loop and the window manager need time to apply it
        // before the size is measured.
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        std::string tree = run_command("xwininfo -root -tree");
        {
          std::lock_guard lock(observed.mutex);
          observed.shrunk_tree = tree;
        }
        call.reply(CallReply::result("null"));
      });
    } else {
      call.reply(CallReply::error("Command " + call.command + " not found"));
    }
  };
  config.on_window_ready = [&](std::shared_ptr<WindowHandle> handle) {
    window = handle;
    // Without this timer a page that never reaches its close call would keep the main loop running
    // for good. The callback must be a plain function pointer, so what it needs travels through
    // the data argument.
    g_timeout_add_seconds(
        20,
        [](gpointer data) -> gboolean {
          auto* o = static_cast<std::pair<Observed*, std::shared_ptr<WindowHandle>*>*>(data);
          o->first->timed_out = true;
          (*o->second)->close();
          return G_SOURCE_REMOVE;
        },
        new std::pair<Observed*, std::shared_ptr<WindowHandle>*>(&observed, &window));
  };

  int rc = run_window_app(config);
  // The join makes the workers' writes visible here and ends their use of observed before it is
  // read.
  for (auto& t : workers) t.join();
  fs::remove_all(dir);

  expect(rc == 0, "run_window_app returns 0 when the window closes");
  expect(!observed.timed_out, "the page closed the window itself");
  const nlohmann::json& r = observed.report;
  std::cout << "page report: " << r.dump() << "\n";
  // The defaults are chosen to fail: inlineRan and outside fall back to true, the others to an
  // empty or false value, so a key missing from the report cannot pass as success.
  expect(r.value("api", "") == "object", "the shell's page API is injected");
  expect(r.value("inlineRan", true) == false, "the policy blocks inline scripts");
  expect(r.value("title", "") == "echo:pong", "the page title holds the echoed reply");
  expect(r.value("refusal", "") == "Command plugin:window|set_title not allowed by ACL",
         "a built-in outside the grant is refused");
  expect(r.value("unknown", "") == "Command no_such_command not found",
         "a dispatcher error reaches the page as its text");
  expect(r.value("name", "") == "DiduRaziv", "a granted built-in answers");
  expect(r.value("inside", false) == true, "a file inside the asset scope loads");
  expect(r.value("outside", true) == false, "a file outside the asset scope is refused");
  expect(r.value("size", nlohmann::json()) == nlohmann::json::array({1200, 800}),
         "the page is 1200 x 800");

  expect(r.value("stayed", "") == "app://localhost/index.html", "navigation away is refused");
  expect(window_size(observed.window_tree) == "1200x800", "the window opens at 1200 x 800");
  expect(window_size(observed.shrunk_tree) == "800x600",
         "the window shrinks no further than 800 x 600");
  if (failures == 0) std::cout << "shell window smoke test passed\n";
  return failures == 0 ? 0 : 1;
}
