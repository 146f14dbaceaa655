/*
 * Carries out the built-in commands with GTK and answers each in JSON. run_builtin_command()
 * splits the command into plug-in and name, then tries the matching group. Window and application
 * queries are answered at once through an optional value, where an empty optional means the name
 * is unknown. Dialogs return to the main loop straight away and keep the reply on the heap until
 * the user responds. What no group answers ends in a single error at the bottom.
 */
#include "builtin_commands.h"

#include <fmt/format.h>

#include <memory>
#include <optional>

#include "desktop/shell/app_config.h"
#include "desktop/shell/capabilities.h"
#include "window_close.h"
#include "window_geometry.h"

namespace wiki::shell {
namespace {

using nlohmann::json;
using Reply = std::function<void(CallReply)>;

// File names on Linux can hold bytes that are not UTF-8. The replace handler swaps them for the
// replacement character, where the default would throw out of a GTK callback.
void answer(const Reply& reply, const json& value) {
  reply(CallReply::result(value.dump(-1, ' ', false, json::error_handler_t::replace)));
}

// A value of another type counts as missing: {"title": 5} gives the fallback. The page may send
// any JSON as arguments, so a non-object is accepted here too.
std::string text_or(const json& object, const char* key, std::string fallback = {}) {
  if (!object.is_object()) return fallback;
  auto it = object.find(key);
  return it != object.end() && it->is_string() ? it->get<std::string>() : fallback;
}

// True for the JSON value true alone; 1 and "true" read as false.
bool flag_of(const json& object, const char* key) {
  if (!object.is_object()) return false;
  auto it = object.find(key);
  return it != object.end() && it->is_boolean() && it->get<bool>();
}

// A braced list of pairs that start with a string becomes a JSON object, not an array of arrays.
json size_json(int width, int height) { return {{"width", width}, {"height", height}}; }
json position_json(int x, int y) { return {{"x", x}, {"y", y}}; }

// A null monitor becomes JSON null, as when the display has no primary monitor. The model name may
// also be null, and is passed on as null.
json monitor_json(GdkMonitor* monitor) {
  if (monitor == nullptr) return nullptr;
  PixelRect r = monitor_rect(monitor);
  const char* model = gdk_monitor_get_model(monitor);
  return {{"name", model ? json(model) : json(nullptr)},
          {"position", position_json(r.x, r.y)},
          {"size", size_json(r.width, r.height)},
          {"scaleFactor", gdk_monitor_get_scale_factor(monitor)}};
}

// A widget has no GdkWindow until it is realized; before that all state flags read as unset.
bool window_state_has(ShellState& s, GdkWindowState flag) {
  GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(s.window));
  return gdk != nullptr && (gdk_window_get_state(gdk) & flag) != 0;
}

void toggle_maximize(GtkWindow* window) {
  if (gtk_window_is_maximized(window)) {
    gtk_window_unmaximize(window);
  } else {
    gtk_window_maximize(window);
  }
}

// Hands the move over to the window manager, which needs the button, root position and time of the
// press that began it. The page's command arrives after that press, so the values come from the
// one kept in the shell's state.
void start_dragging(ShellState& s) {
  const auto& press = s.last_press;
  // GDK numbers buttons from 1, so 0 marks that no press is recorded.
  if (press.button != 0) {
    gtk_window_begin_move_drag(s.window, static_cast<gint>(press.button), press.x_root,
                               press.y_root, press.time);
    return;
  }
  // No press seen: start from where the pointer is now.
  GdkSeat* seat = gdk_display_get_default_seat(gtk_widget_get_display(GTK_WIDGET(s.window)));
  gint x = 0, y = 0;
  gdk_device_get_position(gdk_seat_get_pointer(seat), nullptr, &x, &y);
  // With no event to draw on, the left button is assumed and the current time stands in for the
  // press time.
  gtk_window_begin_move_drag(s.window, 1, x, y, GDK_CURRENT_TIME);
}

// The answer to a window operation or query; none when `name` is neither.
std::optional<json> window_command(ShellState& s, std::string_view name) {
  GtkWindow* w = s.window;
  if (name == "minimize") {
    gtk_window_iconify(w);
    // A null value means "done" and is still an answer, unlike std::nullopt, which sends the
    // caller on to its error.
    return json();
  }
  if (name == "toggle_maximize" || name == "internal_toggle_maximize") {
    toggle_maximize(w);
    return json();
  }
  if (name == "start_dragging") {
    start_dragging(s);
    return json();
  }
  // GTK's gboolean is an int. Without the casts the page would receive the number 1 instead of
  // true.
  if (name == "is_maximized") return static_cast<bool>(gtk_window_is_maximized(w));
  if (name == "is_minimized") return window_state_has(s, GDK_WINDOW_STATE_ICONIFIED);
  if (name == "is_fullscreen") return window_state_has(s, GDK_WINDOW_STATE_FULLSCREEN);
  if (name == "is_focused") return static_cast<bool>(gtk_window_is_active(w));
  if (name == "is_visible") return static_cast<bool>(gtk_widget_is_visible(GTK_WIDGET(w)));
  if (name == "is_enabled") return static_cast<bool>(gtk_widget_is_sensitive(GTK_WIDGET(w)));
  if (name == "is_resizable") return static_cast<bool>(gtk_window_get_resizable(w));
  // These answers are constants, not read from GTK; a change to how the window is set up has to be
  // matched here.
  if (name == "is_decorated" || name == "is_always_on_top") return false;
  if (name == "is_maximizable" || name == "is_minimizable" || name == "is_closable") return true;
  if (name == "title") {
    const char* title = gtk_window_get_title(w);
    return title != nullptr ? title : "";
  }
  if (name == "scale_factor") return gtk_widget_get_scale_factor(GTK_WIDGET(w));
  // Inner and outer names share one rectangle, in line with is_decorated answering false.
  if (name == "inner_size" || name == "outer_size") {
    PixelRect r = window_rect(w);
    return size_json(r.width, r.height);
  }
  if (name == "inner_position" || name == "outer_position") {
    PixelRect r = window_rect(w);
    return position_json(r.x, r.y);
  }
  if (name == "current_monitor") return monitor_json(monitor_of(w));
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(w));
  if (name == "primary_monitor") return monitor_json(gdk_display_get_primary_monitor(display));
  if (name == "available_monitors") {
    json list = json::array();
    for (int i = 0; i < gdk_display_get_n_monitors(display); ++i) {
      list.push_back(monitor_json(gdk_display_get_monitor(display, i)));
    }
    return list;
  }
  if (name == "get_all_windows") return json::array({std::string(kMainWindow.label)});
  return std::nullopt;
}

// Takes no state, so these names are answered even when there is no window.
std::optional<json> app_command(std::string_view name) {
  if (name == "name") return std::string(kProductName);
  if (name == "version" || name == "shell_version") return std::string(kVersion);
  if (name == "identifier") return std::string(kApplicationId);
  if (name == "supports_multiple_windows") return false;
  return std::nullopt;
}

// "png" -> "*.[pP][nN][gG]": GTK 3's patterns are case-sensitive.
std::string any_case_pattern(std::string_view extension) {
  std::string pattern = "*.";
  for (char c : extension) {
    char lower = static_cast<char>(g_ascii_tolower(c));
    char upper = static_cast<char>(g_ascii_toupper(c));
    // Digits and other characters without case stay as they are: "mp3" gives "*.[mM][pP]3". The
    // conversion covers ASCII only, so the bytes of accented letters pass through unchanged.
    if (lower == upper) {
      pattern += c;
    } else {
      pattern += {'[', lower, upper, ']'};
    }
  }
  return pattern;
}

void add_filters(GtkFileChooser* chooser, const json& options) {
  // The order of the tests matters: operator[] on a const object must not be given a missing key,
  // so contains() comes first. Absent or malformed filters leave the dialog without any.
  if (!options.is_object() || !options.contains("filters") || !options["filters"].is_array())
    return;
  for (const json& f : options["filters"]) {
    if (!f.is_object()) continue;
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, text_or(f, "name").c_str());
    if (f.contains("extensions") && f["extensions"].is_array()) {
      for (const json& ext : f["extensions"]) {
        if (ext.is_string())
          gtk_file_filter_add_pattern(filter, any_case_pattern(ext.get<std::string>()).c_str());
      }
    }
    gtk_file_chooser_add_filter(chooser, filter);  // takes the floating reference
  }
}

// An existing folder is opened as it is. When saving, "/home/u/notes.txt" opens /home/u and puts
// notes.txt in the name field; if that folder does not exist, the name is still filled in. When
// opening, the path is given to the chooser as the file to select.
void set_default_path(GtkFileChooser* chooser, const std::string& path, bool saving) {
  if (path.empty()) return;
  if (g_file_test(path.c_str(), G_FILE_TEST_IS_DIR)) {
    gtk_file_chooser_set_current_folder(chooser, path.c_str());
  } else if (saving) {
    gchar* dir = g_path_get_dirname(path.c_str());
    gchar* base = g_path_get_basename(path.c_str());
    if (g_file_test(dir, G_FILE_TEST_IS_DIR)) gtk_file_chooser_set_current_folder(chooser, dir);
    gtk_file_chooser_set_current_name(chooser, base);
    g_free(dir);
    g_free(base);
  } else {
    gtk_file_chooser_set_filename(chooser, path.c_str());
  }
}

// Carries the dialog and its reply from show_file_dialog(), which returns before the user has
// chosen, to the response handler, which releases both.
struct FileDialog {
  GtkFileChooserNative* native;
  bool multiple;
  Reply reply;
};

void on_file_dialog_response(GtkNativeDialog* dialog, gint response, gpointer data) {
  // Takes ownership first, so the record is freed on return whichever branch runs.
  std::unique_ptr<FileDialog> d(static_cast<FileDialog*>(data));
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  // Null tells the page that the dialog was cancelled. With multiple set, an accepted dialog
  // answers an array even for a single file.
  json result = nullptr;
  if (response == GTK_RESPONSE_ACCEPT) {
    if (d->multiple) {
      result = json::array();
      GSList* names = gtk_file_chooser_get_filenames(chooser);
      for (GSList* n = names; n != nullptr; n = n->next)
        result.push_back(static_cast<char*>(n->data));
      // The list and the names in it are both the caller's to free; the JSON array has its own
      // copies by now.
      g_slist_free_full(names, g_free);
    } else if (gchar* name = gtk_file_chooser_get_filename(chooser)) {
      result = name;
      g_free(name);
    }
  }
  answer(d->reply, result);
  // Drops the reference taken at creation. It comes last because the chooser is read above, and
  // while d still exists to name it.
  g_object_unref(d->native);
}

void show_file_dialog(ShellState& s, bool saving, const json& args, Reply reply) {
  // Missing options become an empty object. Options of another type pass through, and the helpers
  // then treat them as empty.
  const json options =
      args.is_object() && args.contains("options") ? args["options"] : json::object();
  // Saving names one file, so both flags are ignored for it, whatever the page sent.
  const bool directory = !saving && flag_of(options, "directory");
  const bool multiple = !saving && flag_of(options, "multiple");
  GtkFileChooserAction action = saving      ? GTK_FILE_CHOOSER_ACTION_SAVE
                                : directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER
                                            : GTK_FILE_CHOOSER_ACTION_OPEN;
  std::string title = text_or(options, "title", saving ? "Save" : "Open");
  GtkFileChooserNative* native = gtk_file_chooser_native_new(title.c_str(), s.window, action,
                                                             saving ? "_Save" : "_Open", "_Cancel");
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(native);
  gtk_file_chooser_set_select_multiple(chooser, multiple);
  if (saving) gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
  add_filters(chooser, options);
  set_default_path(chooser, text_or(options, "defaultPath"), saving);
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(native), TRUE);
  auto* d = new FileDialog{native, multiple, std::move(reply)};
  g_signal_connect(native, "response", G_CALLBACK(on_file_dialog_response), d);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(native));
}

// The response code is not looked at: pressing OK and closing the dialog both answer true.
void on_message_response(GtkDialog* dialog, gint /*response*/, gpointer data) {
  std::unique_ptr<Reply> reply(static_cast<Reply*>(data));
  gtk_widget_destroy(GTK_WIDGET(dialog));
  answer(*reply, true);
}

void show_message_dialog(ShellState& s, const json& args, Reply reply) {
  std::string kind = text_or(args, "kind", "info");
  GtkMessageType type = kind == "warning" ? GTK_MESSAGE_WARNING
                        : kind == "error" ? GTK_MESSAGE_ERROR
                                          : GTK_MESSAGE_INFO;
  // The message goes in through "%s", so a percent sign in the page's text is not read as a
  // format.
  GtkWidget* dialog = gtk_message_dialog_new(
      s.window, static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
      type, GTK_BUTTONS_OK, "%s", text_or(args, "message").c_str());
  gtk_window_set_title(GTK_WINDOW(dialog),
                       text_or(args, "title", std::string(kProductName)).c_str());
  // The signal carries just one pointer, so the reply moves to the heap; on_message_response()
  // deletes it.
  g_signal_connect(dialog, "response", G_CALLBACK(on_message_response),
                   new Reply(std::move(reply)));
  gtk_widget_show(dialog);
}

}  // namespace

// The command must begin with kBuiltinPrefix, which dispatch() makes sure of: substr() throws if
// the text is shorter than the prefix. The branches that answer, or pass the reply on, return at
// once; that keeps the reply to a single use.
void run_builtin_command(ShellState& s, const std::string& command, const json& args,
                         std::function<void(CallReply)> reply) {
  // "plugin:window|close" -> plug-in "window", name "close".
  std::string_view rest = std::string_view(command).substr(kBuiltinPrefix.size());
  auto bar = rest.find('|');
  std::string_view plugin = rest.substr(0, bar);
  // Without a bar the name is empty, matches no command and ends in the error below.
  std::string_view name = bar == std::string_view::npos ? std::string_view() : rest.substr(bar + 1);

  if (plugin == "window") {
    std::string label = text_or(args, "label", std::string(kMainWindow.label));
    if (label != kMainWindow.label) {
      return reply(CallReply::error(fmt::format("window not found: {}", label)));
    }
    if (s.window != nullptr && name == "close") {
      // Answer first; the window goes once the answer is on its way. The
      // page asks about unsaved text before it sends this, so the window
      // manager's close, which asks the page, is not taken again.
      answer(reply, nullptr);
      // Posted, so that this call and the request handler above it have returned before the window
      // goes. The closure keeps a reference to s, which must still exist when the main loop runs
      // it.
      post_to_main([&s] { close_window_now(s); });
      return;
    }
    // Once the window is gone, its commands fall through to the unavailable error instead of
    // reaching GTK with null.
    if (s.window != nullptr) {
      if (std::optional<json> result = window_command(s, name)) return answer(reply, *result);
    }
  } else if (plugin == "app") {
    if (std::optional<json> result = app_command(name)) return answer(reply, *result);
  } else if (plugin == "dialog") {
    if (name == "open" || name == "save")
      return show_file_dialog(s, name == "save", args, std::move(reply));
    if (name == "message") return show_message_dialog(s, args, std::move(reply));
  } else if (plugin == "clipboard-manager" && name == "write_text") {
    GtkClipboard* clipboard = gtk_clipboard_get_for_display(
        gtk_widget_get_display(GTK_WIDGET(s.window)), GDK_SELECTION_CLIPBOARD);
    // The length -1 lets GTK measure the text. Missing or non-string text sets an empty string.
    gtk_clipboard_set_text(clipboard, text_or(args, "text").c_str(), -1);
    return answer(reply, nullptr);
  }
  reply(CallReply::error(unavailable_builtin_text(command)));
}

}  // namespace wiki::shell
