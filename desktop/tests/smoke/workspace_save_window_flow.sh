#!/bin/sh
# Run on a display (see run_under_xvfb.sh): starts a window manager and the
# application on a temporary wiki of one page, types at the end of its
# paragraph with real key events and presses Save. The page file must gain
# the typed text and an anchor on every block. Leaves a screenshot at $2.
# Exit 77 (skipped) when a tool is missing.
exe="$1"
shot="$2"
here=$(dirname "$0")
for tool in openbox xdotool xprop import node; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "$tool not found: skipped"
    exit 77
  fi
done
tmp=$(mktemp -d) || exit 1
app=""
wm=""
cleanup() {
  [ -n "$app" ] && kill "$app" 2>/dev/null
  [ -n "$wm" ] && kill "$wm" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$tmp"
}
trap cleanup EXIT

fail() {
  [ -n "$shot" ] && import -window root "$shot" 2>/dev/null
  echo "$1"
  echo "page file:"
  cat "$tmp/wiki/pages/alpha.md"
  echo "application log:"
  cat "$tmp/app.log"
  exit 1
}

. "$here/flow_helpers.sh"
start_window_manager

mkdir -p "$tmp/config" "$tmp/wiki/pages"
printf '# Alpha page\n\nhello\n' > "$tmp/wiki/pages/alpha.md"
port=$(node -e 'const s=require("net").createServer().listen(0,"127.0.0.1",()=>{console.log(s.address().port);s.close()})')
NO_COLOR=1 TAVO_NOTES_CONFIG_DIR="$tmp/config" TAVO_WIKI_ROOT="$tmp/wiki" \
  WEBKIT_INSPECTOR_HTTP_SERVER="127.0.0.1:$port" "$exe" > "$tmp/app.log" 2>&1 &
app=$!

wid=""
find_window() {
  wid=$(xdotool search --onlyvisible --name '^DiduRaziv$' 2>/dev/null | head -n 1)
  [ -n "$wid" ]
}
wait_for find_window || fail "no window"

# Where the paragraph is, as the page lays it out.
paragraph=$(node --experimental-websocket "$here/element_centre_probe.mjs" "$port" \
  '[data-testid="wiki-formatted-editor-panel"] .bn-inline-content' hello) || fail "the editor never showed the page"

xdotool windowactivate --sync "$wid" 2>/dev/null
xdotool mousemove --window "$wid" $paragraph click 1
sleep 0.5
xdotool key End
xdotool type --delay 150 " typed"
# The Save button moves once the toolbar says the page is unsaved.
wait_for '[ -n "$(node --experimental-websocket "$here/element_centre_probe.mjs" "$port" "[data-testid=wiki-unsaved-badge]")" ]' ||
  fail "the typing never made the page unsaved"
save=$(node --experimental-websocket "$here/element_centre_probe.mjs" "$port" '[data-testid="wiki-save-button"]') ||
  fail "no Save button"
xdotool mousemove --window "$wid" $save click 1

wait_for 'grep -q "^hello typed ^b-[A-Za-z0-9]\{8\}$" "$tmp/wiki/pages/alpha.md"' ||
  fail "the page file never gained the typed text with its anchor"
grep -q '^# Alpha page ^b-[A-Za-z0-9]\{8\}$' "$tmp/wiki/pages/alpha.md" || fail "the heading got no anchor"
# Let the page be read back from disk before the picture.
sleep 1
import -window root "$shot" || fail "no screenshot"
echo "page file:"
cat "$tmp/wiki/pages/alpha.md"
echo "screenshot: $shot"
