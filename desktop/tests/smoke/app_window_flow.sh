#!/bin/sh
# Run on a display (see run_under_xvfb.sh): starts a window manager and the
# application in Chinese with a temporary wiki, then drives the title bar
# with real pointer events. A double click on the title (a drag region the
# window's page script handles) and one on a status pill's text (handled by
# the header itself) each toggle maximised once, and so does the maximise
# button; a press held and moved on the title moves the window. Leaves a screenshot of the Chinese window at $2.
# Every step waits for what it needs: the page read through the web
# inspector, the window manager's state and the window's real size.
# Exit 77 (skipped) when the window manager or a tool is missing.
exe="$1"
shot="$2"
here=$(dirname "$0")
. "$here/flow_helpers.sh"
begin_flow openbox xdotool xprop import node
start_window_manager

mkdir -p "$tmp/config" "$tmp/wiki/pages"
printf '# Alpha page\n\nhello\n' > "$tmp/wiki/pages/alpha.md"
cat > "$tmp/config/settings.json" <<JSON
{"wikiRoot": "$tmp/wiki", "language": "zh",
 "llm": {"enabled": false, "baseUrl": "https://api.openai.com/v1", "apiKey": "", "model": "", "temperature": 0.2}}
JSON
start_inspected_app
start_page_probe

size() { xdotool getwindowgeometry "$wid" | awk '/Geometry:/ { print $2 }'; }
width() { size | cut -dx -f1; }
maximised_state() { xprop -id "$wid" _NET_WM_STATE | grep -q _NET_WM_STATE_MAXIMIZED_VERT; }

wait_for '[ "$(size)" = 1200x800 ]' || fail "window is $(size), not 1200x800"
# The workspace opens its first page, which loads the editor; the settings
# switch the texts to Chinese.
page_holds "document.querySelector('[data-testid=\"wiki-editor-page-id\"]')?.textContent === 'pages/alpha.md' &&
  !!document.querySelector('[data-testid=\"wiki-formatted-editor-panel\"] .bn-editor') &&
  document.querySelector('[data-testid=\"settings-button\"]')?.textContent === '设置'" \
  "the first page, in Chinese" || fail "the first page never opened in Chinese"

# What the page saw of the pointer, printed when a step fails.
page_holds "(window.flowPointer = [], ['mousedown', 'mouseup', 'dblclick', 'mousemove'].forEach((type) =>
  addEventListener(type, (e) => (type !== 'mousemove' || (e.buttons & 1) !== 0) && flowPointer.push(type + ' ' +
    e.detail + ' at ' + e.clientX + ',' + e.clientY + ' on ' + (e.target.className || e.target.nodeName) +
    ' t=' + Math.round(e.timeStamp)), true)), true)" "a pointer log" || fail "the page took no pointer log"
pointer_log() { page_holds true "the pointer log" "flowPointer.join('; ')"; }

# Double click at window-relative x,y.
double_click() {
  xdotool mousemove --window "$wid" "$1" "$2" click --repeat 2 --delay 120 1
}
click() {
  xdotool mousemove --window "$wid" "$1" "$2" click 1
}
# Waits until the window manager has put the window in the state `$3`
# (maximised or restored), the window has a size other than `$1`, and the
# page has laid itself out at that size: on a loaded machine the page can
# lag the window, and a click that follows would land on the old layout.
expect_change() {
  if [ "$3" = maximised ]; then
    wait_for 'maximised_state && [ "$(size)" != "$1" ]' ||
      fail "$2: the window stayed $1, not maximised; the page saw: $(pointer_log)"
  else
    wait_for '! maximised_state && [ "$(size)" != "$1" ]' ||
      fail "$2: the window stayed $1, still maximised; the page saw: $(pointer_log)"
  fi
  changed=$(size)
  page_holds "innerWidth + 'x' + innerHeight === '$changed'" "the page laid out at $changed" ||
    fail "$2: the page never took the size $changed"
  echo "$2: $1 -> $changed"
}

# The brand title, a drag region.
double_click 70 14
expect_change 1200x800 "double click on the title" maximised
maximised=$(size)
# The second double click lands a few pixels from the first: at one spot,
# clicks that follow within twice the double-click time count on as a
# triple and a quadruple click, and no double click is heard.
double_click 100 14
expect_change "$maximised" "second double click on the title" restored
[ "$(size)" = 1200x800 ] || fail "restored to $(size), not 1200x800"

# The maximise button: 46 wide, second from the right.
click $(( $(width) - 69 )) 22
expect_change 1200x800 "maximise button" maximised
maximised=$(size)
import -window root "$shot" || fail "no screenshot"

# The text of the LLM pill, not a drag region: the header toggles itself.
# From the right: window buttons, Settings, About, language, then the pill.
click $(( $(width) - 69 )) 22
expect_change "$maximised" "maximise button again" restored
double_click $(( $(width) - 350 )) 22
expect_change 1200x800 "double click on the LLM pill" maximised
double_click $(( $(width) - 340 )) 22
expect_change "$maximised" "second double click on the LLM pill" restored

xdotool getwindowgeometry "$wid" | awk '/Position:/ { print $2 }' > "$tmp/before"
# In steps, as a hand moves: the drag begins at the first of them. One
# xdotool run does it all, so that a busy machine does not stretch it.
steps=""
for step in 1 2 3 4 5 6 7 8 9 10; do
  steps="$steps mousemove_relative 12 6 sleep 0.05"
done
xdotool mousemove --window "$wid" 70 14 mousedown 1 sleep 0.3 $steps sleep 0.3 mouseup 1
wait_for '[ "$(xdotool getwindowgeometry "$wid" | awk "/Position:/ { print \$2 }")" != "$(cat "$tmp/before")" ]' ||
  fail "dragging the title did not move the window"
echo "screenshot: $shot"
