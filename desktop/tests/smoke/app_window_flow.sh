#!/bin/sh
# Run on a display (see run_under_xvfb.sh): starts a window manager and the
# application in Chinese with a temporary wiki, then drives the title bar
# with real pointer events. A double click on the title (a drag region the
# window's page script handles) and one on a status pill's text (handled by
# the header itself) each toggle maximised once, and so does the maximise
# button; a press held and moved on the title moves the window. Leaves a screenshot of the Chinese window at $2.
# Exit 77 (skipped) when the window manager or the pointer tool is missing.
exe="$1"
shot="$2"
here=$(dirname "$0")
. "$here/flow_helpers.sh"
begin_flow openbox xdotool xprop import
start_window_manager

mkdir -p "$tmp/config" "$tmp/wiki/pages"
printf '# Alpha page\n\nhello\n' > "$tmp/wiki/pages/alpha.md"
cat > "$tmp/config/settings.json" <<JSON
{"wikiRoot": "$tmp/wiki", "language": "zh",
 "llm": {"enabled": false, "baseUrl": "https://api.openai.com/v1", "apiKey": "", "model": "", "temperature": 0.2}}
JSON
NO_COLOR=1 TAVO_NOTES_CONFIG_DIR="$tmp/config" TAVO_WIKI_ROOT="$tmp/wiki" \
  "$exe" > "$tmp/app.log" 2>&1 &
app=$!

wid=""
size() { xdotool getwindowgeometry "$wid" | awk '/Geometry:/ { print $2 }'; }
width() { size | cut -dx -f1; }

wait_for find_window || fail "no window"
wait_for '[ "$(size)" = 1200x800 ]' || fail "window is $(size), not 1200x800"
wait_for 'grep -q "command wiki_app_get_settings answered" "$tmp/app.log"' || fail "settings never loaded"
# The workspace opens its first page, which loads the editor; then the
# settings switch the texts. Give the page a moment to render both.
wait_for 'grep -q "command wiki_outline answered" "$tmp/app.log"' || fail "the first page never opened"
sleep 4

# Double click at window-relative x,y; then wait for the size to differ from $3.
double_click() {
  xdotool mousemove --window "$wid" "$1" "$2" click --repeat 2 --delay 120 1
}
click() {
  xdotool mousemove --window "$wid" "$1" "$2" click 1
}
expect_change() {
  wait_for '[ "$(size)" != "$1" ]' || fail "$2: the window stayed $1"
  sleep 0.5
  echo "$2: $1 -> $(size)"
}

# The brand title, a drag region.
double_click 70 14
expect_change 1200x800 "double click on the title"
maximised=$(size)
double_click 70 14
expect_change "$maximised" "second double click on the title"
[ "$(size)" = 1200x800 ] || fail "restored to $(size), not 1200x800"

# The maximise button: 46 wide, second from the right.
click $(( $(width) - 69 )) 22
expect_change 1200x800 "maximise button"
maximised=$(size)
# Let the page lay itself out at the new size first.
sleep 1
import -window root "$shot" || fail "no screenshot"

# The text of the LLM pill, not a drag region: the header toggles itself.
# From the right: window buttons, Settings, About, language, then the pill.
click $(( $(width) - 69 )) 22
expect_change "$maximised" "maximise button again"
double_click $(( $(width) - 350 )) 22
expect_change 1200x800 "double click on the LLM pill"
double_click $(( $(width) - 350 )) 22
expect_change "$maximised" "second double click on the LLM pill"

xdotool getwindowgeometry "$wid" | awk '/Position:/ { print $2 }' > "$tmp/before"
xdotool mousemove --window "$wid" 70 14 mousedown 1
sleep 0.3
# In steps, as a hand moves: the drag begins at the first of them.
for step in 1 2 3 4 5 6 7 8 9 10; do
  xdotool mousemove_relative 12 6
  sleep 0.05
done
sleep 0.3
xdotool mouseup 1
wait_for '[ "$(xdotool getwindowgeometry "$wid" | awk "/Position:/ { print \$2 }")" != "$(cat "$tmp/before")" ]' ||
  fail "dragging the title did not move the window"
echo "screenshot: $shot"
