#!/bin/sh
# Run on a display (see run_under_xvfb.sh): starts a window manager and the
# application on a temporary wiki of one page, types into the page with real
# key events and closes the window with unsaved text, once by the title
# bar's close button and once by the window manager's close (Alt+F4). Each
# time the workspace asks "Discard unsaved changes to pages/alpha.md?":
# cancel keeps the window and the text, discard closes it and the file
# stays as it was. Without unsaved text the window manager's close ends the
# application at once, and a page that never answers is closed all the
# same. Leaves a screenshot of the question at $2.
# Exit 77 (skipped) when a tool is missing.
exe="$1"
shot="$2"
here=$(dirname "$0")
. "$here/flow_helpers.sh"
begin_flow openbox xdotool xprop import node base64
start_window_manager

mkdir -p "$tmp/config" "$tmp/wiki/pages"
page_text='# Alpha page

hello
'
printf '%s' "$page_text" > "$tmp/wiki/pages/alpha.md"
fail_file="$tmp/wiki/pages/alpha.md"
pictured=""

# Starts the application and a probe of its page, and waits for the page.
start_app() {
  start_inspected_app
  start_page_probe
  page_holds "document.querySelector('[data-testid=\"wiki-editor-page-id\"]')?.textContent === 'pages/alpha.md' &&
    !!document.querySelector('[data-testid=\"wiki-formatted-editor-panel\"] .bn-editor') &&
    typeof window.__DIDURAZIV_CLOSE__ === 'function'" "the page in the editor" || fail "the page never opened"
  xdotool windowactivate --sync "$wid" 2>/dev/null
}

# Clicks the centre of the element that the page expression `$1` finds.
click_on() {
  at=$(page_holds "!!($1)" "$1" \
    "(() => { const r = ($1).getBoundingClientRect(); return Math.round(r.x + r.width / 2) + ' ' + Math.round(r.y + r.height / 2); })()") ||
    fail "nothing to click: $1"
  xdotool mousemove --window "$wid" $at click 1
}
by_test_id() { echo "document.querySelector('[data-testid=\"$1\"]')"; }

# A process that has ended stays a zombie until waited for.
app_running() { ps -o stat= -p "$app" | grep -qv Z; }

# The application's process has ended; its probe goes with it.
app_ended() {
  wait_for '! app_running' || return 1
  wait "$app" 2>/dev/null
  app=""
  exec 3>&- 4<&-
  kill "$probe" 2>/dev/null
  wait "$probe" 2>/dev/null
  probe=""
}

type_unsaved_text() {
  click_on "[...document.querySelectorAll('[data-testid=\"wiki-formatted-editor-panel\"] .bn-inline-content')].find((e) => e.textContent === 'hello')"
  page_holds "!!document.activeElement?.closest('.bn-editor')" "the editor's focus" || fail "the click left the editor unfocused"
  xdotool key End
  xdotool type --delay 100 " typed"
  page_holds "!!document.querySelector('[data-testid=\"wiki-unsaved-badge\"]')" "the Unsaved badge" ||
    fail "the typing never made the page unsaved"
}

question_shown() {
  page_holds "document.querySelector('[data-testid=\"wiki-dialog\"]')?.textContent.includes('Discard unsaved changes to pages/alpha.md?') === true" \
    "the unsaved-changes question"
}

# `$1` closes the window: asked, cancel keeps the window and the typed
# text; asked again, discard ends the application with the file unchanged.
close_with_unsaved_text() {
  start_app
  type_unsaved_text
  $1
  question_shown || fail "$1 closed nothing and asked nothing"
  if [ -z "$pictured" ]; then
    page_holds "(window.flowPainted = false, requestAnimationFrame(() => requestAnimationFrame(() => (window.flowPainted = true))), true)" \
      "a frame request" && page_holds "window.flowPainted" "the question drawn" || fail "the question was never drawn"
    import -window root "$shot" || fail "no screenshot"
    pictured=yes
  fi
  click_on "$(by_test_id wiki-dialog-cancel)"
  page_holds "!document.querySelector('[data-testid=\"wiki-dialog\"]')" "the question gone" || fail "cancel left the question up"
  app_running && find_window || fail "$1, cancelled, closed the window"
  page_holds "document.querySelector('[data-testid=\"wiki-formatted-editor-panel\"]').textContent.includes('hello typed') &&
    !!document.querySelector('[data-testid=\"wiki-unsaved-badge\"]')" "the typed text kept" ||
    fail "$1, cancelled, lost the typed text"
  $1
  question_shown || fail "$1 asked nothing the second time"
  click_on "$(by_test_id wiki-dialog-confirm)"
  app_ended || fail "$1, discarded, left the application running"
  [ "$(cat "$tmp/wiki/pages/alpha.md")" = "$(printf '%s' "$page_text")" ] || fail "$1 wrote the page"
  echo "$1: asked; cancel kept the window and the text; discard closed"
}

title_bar_close() { click_on "document.querySelector('.window-control.close')"; }
window_manager_close() { xdotool windowactivate --sync "$wid" key alt+F4; }

close_with_unsaved_text title_bar_close
close_with_unsaved_text window_manager_close

# Nothing unsaved: the window manager's close ends the application at once.
start_app
window_manager_close
app_ended || fail "the window manager's close left a page without changes open"
echo "window_manager_close without changes: closed"

# A page that never answers the shell's question is closed all the same.
start_app
page_holds "(window.__DIDURAZIV_CLOSE__ = () => { for (;;) {} }, true)" "a page that never answers" || fail "could not stall the page"
window_manager_close
app_ended || fail "a page that never answers kept the window open"
echo "window_manager_close with a stalled page: closed"
echo "screenshot: $shot"
