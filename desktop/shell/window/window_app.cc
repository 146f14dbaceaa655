/*
 * Builds the application's window around a WebKit view, runs the GTK main loop until the window is
 * destroyed, and returns the exit code. The signal handlers reach the window and view through one
 * ShellState on the stack of run_window_app, so it has to outlive the loop. Destroying the window
 * clears its pointers there and quits the loop. Code outside gets a MainWindowHandle, which finds
 * the window through the same state and is detached before that state goes. Work for the main
 * thread arrives through post_to_main.
 */
#include "desktop/shell/window_app.h"

#include <glib-unix.h>
#include <gtk/gtk.h>
#include <spdlog/spdlog.h>
#include <webkit2/webkit2.h>
#include <csignal>

#include <memory>
#include <string>

#include "desktop/shell/app_config.h"
#include "desktop/shell/page_scripts.h"
#include "desktop/shell/scheme_uri.h"
#include "scheme_handlers.h"
#include "shell_state.h"
#include "window_close.h"
#include "window_geometry.h"

namespace wiki::shell {
namespace {

// A view of the window that may be kept longer than the window itself. Each call looks the window
// up anew, so once it is destroyed or the handle is detached, queries give false or nullopt and
// actions do nothing.
class MainWindowHandle : public WindowHandle {
 public:
  explicit MainWindowHandle(ShellState* state) : state_(state) {}
  // Called at the end of run_window_app, since a holder of the shared handle would otherwise keep
  // a pointer into a finished stack frame.
  void detach() { state_ = nullptr; }

  bool alive() const override { return window() != nullptr; }
  std::optional<PixelRect> current_monitor() const override {
    // monitor_of also gives null before the window is realised, so nullopt does not prove that the
    // window is gone.
    GdkMonitor* monitor = window() ? monitor_of(window()) : nullptr;
    if (monitor == nullptr) return std::nullopt;
    return monitor_rect(monitor);
  }
  std::optional<PixelRect> outer_bounds() const override {
    if (!window()) return std::nullopt;
    return window_rect(window());
  }
  void move_to(int x, int y) override {
    if (window()) move_window_to(window(), x, y);
  }
  void close() override {
    // Goes through the delete-event, so the page is asked first and may keep the window open.
    if (window()) gtk_window_close(window());
  }

 private:
  GtkWindow* window() const { return state_ ? state_->window : nullptr; }
  ShellState* state_;
};

gboolean run_posted_job(gpointer data) {
  // Owns the job that post_to_main allocated and frees it after its single run.
  std::unique_ptr<std::function<void()>> job(static_cast<std::function<void()>*>(data));
  (*job)();
  return G_SOURCE_REMOVE;
}

bool allowed_in_window(std::string_view uri) {
  return is_app_origin_uri(uri) || uri == "about:blank" || uri == "about:srcdoc";
}

// The window shows only the application's own pages; a link the user follows
// to the web opens in the system's browser instead.
gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                          WebKitPolicyDecisionType type, gpointer data) {
  // FALSE leaves the decision about responses to WebKit's default handler.
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
  auto& s = *static_cast<ShellState*>(data);
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
      WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* raw = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  std::string uri = raw != nullptr ? raw : "";
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && allowed_in_window(uri)) {
    webkit_policy_decision_use(decision);
    return TRUE;
  }
  // Requests for a new window end here even for the application's own addresses, so the page never
  // gets a second window.
  webkit_policy_decision_ignore(decision);
  // Without the gesture check, a script in the page could open the browser on its own.
  if (opens_in_system_browser(uri) && webkit_navigation_action_is_user_gesture(action)) {
    GError* error = nullptr;
    if (!gtk_show_uri_on_window(s.window, uri.c_str(), GDK_CURRENT_TIME, &error)) {
      spdlog::warn("could not open {}: {}", uri, error ? error->message : "");
      g_clear_error(&error);
    }
  }
  return TRUE;
}

// Ends what on_script_dialog began: records the choice, lets the page's script go on, and drops
// the reference taken there. Closing the dialog by its frame or Escape gives a response other than
// OK and so counts as not confirmed.
void on_script_dialog_response(GtkDialog* dialog, gint response, gpointer data) {
  auto* script_dialog = static_cast<WebKitScriptDialog*>(data);
  if (webkit_script_dialog_get_dialog_type(script_dialog) != WEBKIT_SCRIPT_DIALOG_ALERT) {
    webkit_script_dialog_confirm_set_confirmed(script_dialog, response == GTK_RESPONSE_OK);
  }
  webkit_script_dialog_close(script_dialog);
  webkit_script_dialog_unref(script_dialog);
  gtk_widget_destroy(GTK_WIDGET(dialog));
}

// The page's alert and confirm as the system's message dialogs; prompt keeps
// WebKit's own.
gboolean on_script_dialog(WebKitWebView*, WebKitScriptDialog* script_dialog, gpointer data) {
  auto& s = *static_cast<ShellState*>(data);
  WebKitScriptDialogType type = webkit_script_dialog_get_dialog_type(script_dialog);
  if (type == WEBKIT_SCRIPT_DIALOG_PROMPT) return FALSE;
  const bool alert = type == WEBKIT_SCRIPT_DIALOG_ALERT;
  // The page's text is passed as an argument to "%s", because a percent sign in it would otherwise
  // be read as a format.
  GtkWidget* dialog = gtk_message_dialog_new(
      s.window, static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
      alert ? GTK_MESSAGE_INFO : GTK_MESSAGE_QUESTION,
      alert ? GTK_BUTTONS_OK : GTK_BUTTONS_OK_CANCEL, "%s",
      webkit_script_dialog_get_message(script_dialog));
  gtk_window_set_title(GTK_WINDOW(dialog), std::string(kProductName).c_str());
  // The extra reference keeps the script dialog open after this handler returns; the page's script
  // waits until the response handler closes it.
  g_signal_connect(dialog, "response", G_CALLBACK(on_script_dialog_response),
                   webkit_script_dialog_ref(script_dialog));
  gtk_widget_show(dialog);
  return TRUE;
}

gboolean on_button_press(GtkWidget*, GdkEventButton* event, gpointer data) {
  auto& press = static_cast<ShellState*>(data)->last_press;
  press.button = event->button;
  press.x_root = static_cast<gint>(event->x_root);
  press.y_root = static_cast<gint>(event->y_root);
  press.time = event->time;
  // Only records the press; FALSE lets it travel on to the page.
  return FALSE;
}

void on_window_destroy(GtkWidget*, gpointer data) {
  auto& s = *static_cast<ShellState*>(data);
  s.window = nullptr;
  s.view = nullptr;
  gtk_main_quit();
}

// SIGINT and SIGTERM close the window, which ends the main loop, so the
// process exits normally instead of being ended by the signal.
gboolean on_stop_signal(gpointer data) {
  auto& s = *static_cast<ShellState*>(data);
  if (s.window != nullptr) {
    // Destroys the window directly, without a delete-event, so a stop signal does not wait for the
    // page's answer.
    gtk_widget_destroy(GTK_WIDGET(s.window));
  } else {
    gtk_main_quit();
  }
  // The source stays installed because run_window_app removes it by id after the loop, and
  // removing an id that is already gone is an error in GLib.
  return G_SOURCE_CONTINUE;
}

// Builds the manager that puts the shell's scripts into the application's own pages, in the top
// frame only and before the page's scripts run. The caller owns the returned reference.
WebKitUserContentManager* page_script_manager() {
  WebKitUserContentManager* manager = webkit_user_content_manager_new();
  const std::string app_pages = std::string(kAppOrigin) + "/*";
  const char* allow[] = {app_pages.c_str(), nullptr};
  for (std::string_view source : page_scripts()) {
    std::string text(source);
    WebKitUserScript* script =
        webkit_user_script_new(text.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow, nullptr);
    webkit_user_content_manager_add_script(manager, script);
    webkit_user_script_unref(script);
  }
  return manager;
}

void set_icon(GtkWindow* window, const std::vector<std::uint8_t>& rgba) {
  constexpr int kSide = 256;
  // Takes only 256 by 256 pixels of four bytes, 262144 bytes in all. Any other size, an empty
  // vector included, leaves the window without this icon, because the pixbuf would read past the
  // end of a shorter buffer.
  if (rgba.size() != static_cast<std::size_t>(kSide) * kSide * 4) return;
  GBytes* bytes = g_bytes_new(rgba.data(), rgba.size());
  GdkPixbuf* icon =
      gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, kSide, kSide, kSide * 4);
  gtk_window_set_icon(window, icon);
  g_object_unref(icon);
  g_bytes_unref(bytes);
}

GtkWindow* create_main_window(const ShellConfig& config) {
  const WindowConfig& w = kMainWindow;
  GtkWindow* window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  gtk_window_set_title(window, std::string(w.title).c_str());
  gtk_window_set_default_size(window, w.width, w.height);
  gtk_window_set_resizable(window, w.resizable);
  if (gdk_screen_is_composited(gtk_window_get_screen(window))) {
    // An empty, never shown title bar: GTK then draws the frame itself, which
    // leaves only the shadow and the resize edges, and the window manager
    // draws none.
    GtkWidget* titlebar = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
    // The gtk_widget_show_all call in run_window_app would otherwise show the box as well.
    gtk_widget_set_no_show_all(titlebar, TRUE);
    gtk_window_set_titlebar(window, titlebar);
  } else {
    // Without a compositor there is no shadow to draw, and GTK's frame
    // would be a solid border around the page.
    gtk_window_set_decorated(window, FALSE);
  }
  set_icon(window, config.icon_rgba);
  return window;
}

}  // namespace

// Both GLib calls attach to the default main context, so a job posted from another thread still
// runs in the main loop. A delay of zero or less runs it when the loop is next idle; 250 ms runs
// it no earlier than that.
void post_to_main(std::function<void()> job, std::chrono::milliseconds delay) {
  auto* owned = new std::function<void()>(std::move(job));
  if (delay.count() <= 0) {
    g_idle_add(run_posted_job, owned);
  } else {
    g_timeout_add(static_cast<guint>(delay.count()), run_posted_job, owned);
  }
}

int run_window_app(const ShellConfig& config) {
  // Set before GTK starts, which takes the window class from the program name.
  g_set_prgname("diduraziv");
  g_set_application_name(std::string(kProductName).c_str());
  // Fails when no display can be opened; nothing has been created yet.
  if (!gtk_init_check(nullptr, nullptr)) return 1;

  ShellState state(config, config.base_folders ? *config.base_folders : base_folders_from_system());
  WebKitWebContext* context = webkit_web_context_new();
  // Has to come before the start page is loaded, as the view fetches it through this context.
  register_schemes(context, state);

  WebKitUserContentManager* scripts = page_script_manager();
  WebKitSettings* settings = webkit_settings_new();
  webkit_settings_set_enable_developer_extras(settings, FALSE);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  auto* view =
      WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context,
                                   "user-content-manager", scripts, "settings", settings, nullptr));
  // The view holds its own references to the settings and the manager.
  g_object_unref(settings);
  g_object_unref(scripts);
  // The smallest the page lays out for; the window cannot shrink below it.
  gtk_widget_set_size_request(GTK_WIDGET(view), kMainWindow.min_width, kMainWindow.min_height);

  state.window = create_main_window(config);
  state.view = view;
  gtk_container_add(GTK_CONTAINER(state.window), GTK_WIDGET(view));
  g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), &state);
  g_signal_connect(view, "script-dialog", G_CALLBACK(on_script_dialog), &state);
  g_signal_connect(view, "button-press-event", G_CALLBACK(on_button_press), &state);
  g_signal_connect(state.window, "destroy", G_CALLBACK(on_window_destroy), &state);
  // Connects to state.window, so the window must already be stored.
  ask_page_before_close(state);

  webkit_web_view_load_uri(view, std::string(kStartPage).c_str());
  gtk_widget_show_all(GTK_WIDGET(state.window));
  gtk_window_present(state.window);

  // GLib runs these callbacks from the main loop and not inside the signal handler, which is why
  // they may call GTK.
  const guint on_sigint = g_unix_signal_add(SIGINT, on_stop_signal, &state);
  const guint on_sigterm = g_unix_signal_add(SIGTERM, on_stop_signal, &state);
  auto handle = std::make_shared<MainWindowHandle>(&state);
  if (config.on_window_ready) config.on_window_ready(handle);
  gtk_main();
  g_source_remove(on_sigint);
  g_source_remove(on_sigterm);
  handle->detach();
  g_object_unref(context);
  return 0;
}

}  // namespace wiki::shell
