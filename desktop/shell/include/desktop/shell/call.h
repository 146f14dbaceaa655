// What the window shell needs from the rest of the application, as plain
// values and functions: one command call with its reply, the dispatcher that
// takes it, and the lookup of the embedded front-end files.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace wiki::shell {

// A command's answer: the result as JSON text, or the failure's message text.
struct CallReply {
  bool ok = false;
  std::string text;

  static CallReply result(std::string json) { return {true, std::move(json)}; }
  static CallReply error(std::string message) { return {false, std::move(message)}; }
};

// One call from page script. `reply` must be called exactly once; it may be
// called from any thread, and later calls are ignored.
struct Call {
  std::string command;
  std::string args_json;
  std::function<void(CallReply)> reply;
};

// Takes every call whose name is not a built-in command of the shell. Unknown
// names are the dispatcher's to answer ("Command {} not found").
using Dispatcher = std::function<void(Call)>;

struct Asset {
  // Bytes that outlive the window (the embedded files); never copied.
  std::string_view bytes;
  std::string mime_type;
  // The bytes are Brotli-compressed; the window hands them on decoded.
  bool brotli = false;
};

// Path relative to the front end's root, without a leading "/"
// ("index.html", "assets/app.js").
using AssetLookup = std::function<std::optional<Asset>(std::string_view path)>;

}  // namespace wiki::shell
