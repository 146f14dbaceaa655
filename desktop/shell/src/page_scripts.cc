/*
 * Holds the JavaScript that gives a page its link to the shell. The first script creates
 * window.__DIDURAZIV__, whose invoke() posts JSON to an ipc address, and listens for presses on
 * drag regions; the other two add clipboard and dialog calls built on that invoke(). They must run
 * in the order given, since the later ones return at once when the object is missing. Each also
 * returns when its part already exists, so a second run does not register the mouse listeners
 * twice.
 */
#include "desktop/shell/page_scripts.h"

namespace wiki::shell {
namespace {

// invoke(command, args) answers with the decoded result or rejects with the
// command's message text, as the front end's own client does.
constexpr std::string_view kShellApi = R"JS((function () {
  'use strict';
  if (window.__DIDURAZIV__) return;
  function decode(response) {
    return response.text().then(function (text) {
      if (response.status === 200) return JSON.parse(text);
      var message = text;
      try {
        var value = JSON.parse(text);
        if (typeof value === 'string') message = value;
      } catch (_) {}
      throw message !== '' ? message : 'HTTP status ' + response.status;
    });
  }
  function invoke(command, args) {
    return fetch('ipc://localhost/' + encodeURIComponent(command), {
      method: 'POST',
      body: JSON.stringify(args === undefined ? {} : args),
    }).then(decode, function (error) { throw String(error && error.message || error); });
  }
  function windowCall(command) {
    return invoke('plugin:window|' + command, { label: 'main' });
  }
  var api = {
    invoke: invoke,
    convertFileSrc: function (path) { return 'asset://localhost/' + encodeURIComponent(path); },
    window: Object.freeze({
      label: 'main',
      minimize: function () { return windowCall('minimize'); },
      toggleMaximize: function () { return windowCall('toggle_maximize'); },
      close: function () { return windowCall('close'); },
      startDragging: function () { return windowCall('start_dragging'); },
      isMaximized: function () { return windowCall('is_maximized'); },
    }),
  };
  Object.defineProperty(window, '__DIDURAZIV__', { value: api, enumerable: false });

  // Drag regions: only the marked element itself, not what lies inside it.
  function marked(event) {
    var target = event.target;
    return event.button === 0 && target instanceof Element && target.hasAttribute('data-drag-region');
  }
  var ignore = function () {};
  // The drag starts at the first movement with the button still held, not at
  // the press: a drag begun at the press takes the pointer to the window
  // manager, and the second press of a double click never reaches the page.
  var pressed = false;
  window.addEventListener('mousedown', function (event) {
    pressed = marked(event) && event.detail === 1;
  }, true);
  window.addEventListener('mousemove', function (event) {
    if (!pressed) return;
    pressed = false;
    if ((event.buttons & 1) !== 0) windowCall('start_dragging').catch(ignore);
  }, true);
  window.addEventListener('mouseup', function () { pressed = false; }, true);
  // The shell toggles once for a double press on a marked element; the page
  // does not see that double click, so a handler of its own cannot toggle back.
  window.addEventListener('dblclick', function (event) {
    if (!marked(event)) return;
    event.stopPropagation();
    windowCall('internal_toggle_maximize').catch(ignore);
  }, true);
})();
)JS";

// The first script makes the window property read-only but leaves the object behind it unfrozen,
// which is what lets this script and the next attach their parts. Freezing that object there would
// break both. The text goes through String(), so writeText(5) sends "5" and not a number.
constexpr std::string_view kClipboardApi = R"JS((function () {
  'use strict';
  var shell = window.__DIDURAZIV__;
  if (!shell || shell.clipboard) return;
  shell.clipboard = Object.freeze({
    writeText: function (text) {
      return shell.invoke('plugin:clipboard-manager|write_text', { text: String(text) });
    },
  });
})();
)JS";

// open / save take the dialog options ({ title, defaultPath, multiple,
// directory, filters: [{ name, extensions }] }); they answer with a path, a
// list of paths (multiple) or null when the user cancels.
constexpr std::string_view kDialogApi = R"JS((function () {
  'use strict';
  var shell = window.__DIDURAZIV__;
  if (!shell || shell.dialog) return;
  shell.dialog = Object.freeze({
    open: function (options) { return shell.invoke('plugin:dialog|open', { options: options || {} }); },
    save: function (options) { return shell.invoke('plugin:dialog|save', { options: options || {} }); },
    message: function (message, options) {
      var o = typeof options === 'string' ? { title: options } : (options || {});
      return shell.invoke('plugin:dialog|message', { message: String(message), title: o.title, kind: o.kind });
    },
  });
})();
)JS";

}  // namespace

// The views refer to string literals, so they stay valid for the whole run and nothing is copied.
// The command name is percent-encoded on the way out: plugin:window|close travels as
// plugin%3Awindow%7Cclose, and ipc_command_from_uri() turns it back into the name the permission
// table holds.
std::array<std::string_view, 3> page_scripts() { return {kShellApi, kClipboardApi, kDialogApi}; }

}  // namespace wiki::shell
