#include "window_close.h"

#include <gtk/gtk.h>
#include <spdlog/spdlog.h>
#include <webkit2/webkit2.h>

namespace wiki::shell {
namespace {

// True only when the page has a close function and it took the close over.
constexpr const char* kAskPage =
    "(function () { var ask = window.__DIDURAZIV_CLOSE__;"
    " return typeof ask === 'function' && ask() === true; })()";

constexpr guint kAnswerWaitMs = 2000;

void end_question(ShellState& s) {
  if (s.close_timer != 0) g_source_remove(s.close_timer);
  s.close_timer = 0;
  if (s.close_question != nullptr) {
    g_cancellable_cancel(s.close_question);
    g_object_unref(s.close_question);
    s.close_question = nullptr;
  }
}

gboolean on_no_answer(gpointer data) {
  auto& s = *static_cast<ShellState*>(data);
  s.close_timer = 0;
  spdlog::warn("the page did not answer the close within {} ms; closing", kAnswerWaitMs);
  close_window_now(s);
  return G_SOURCE_REMOVE;
}

void on_answer(GObject* view, GAsyncResult* result, gpointer data) {
  GError* error = nullptr;
  JSCValue* value =
      webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, &error);
  const bool cancelled = g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
  const bool taken = value != nullptr && jsc_value_is_boolean(value) && jsc_value_to_boolean(value);
  if (value != nullptr) g_object_unref(value);
  g_clear_error(&error);
  // A cancelled question was ended by the timer or the window's end, and
  // `data` may be gone with it.
  if (cancelled) return;
  auto& s = *static_cast<ShellState*>(data);
  end_question(s);
  if (!taken) close_window_now(s);
}

gboolean on_delete_event(GtkWidget*, GdkEvent*, gpointer data) {
  auto& s = *static_cast<ShellState*>(data);
  if (s.view == nullptr) return FALSE;
  // A second close while the page is being asked waits for that answer.
  if (s.close_question != nullptr) return TRUE;
  s.close_question = g_cancellable_new();
  webkit_web_view_evaluate_javascript(s.view, kAskPage, -1, nullptr, nullptr, s.close_question,
                                      on_answer, &s);
  s.close_timer = g_timeout_add(kAnswerWaitMs, on_no_answer, &s);
  return TRUE;
}

void on_destroy(GtkWidget*, gpointer data) { end_question(*static_cast<ShellState*>(data)); }

}  // namespace

void ask_page_before_close(ShellState& state) {
  g_signal_connect(state.window, "delete-event", G_CALLBACK(on_delete_event), &state);
  g_signal_connect(state.window, "destroy", G_CALLBACK(on_destroy), &state);
}

void close_window_now(ShellState& state) {
  end_question(state);
  if (state.window != nullptr) gtk_widget_destroy(GTK_WIDGET(state.window));
}

}  // namespace wiki::shell
