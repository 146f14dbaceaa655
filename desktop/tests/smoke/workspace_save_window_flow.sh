#!/bin/sh
# Run on a display (see run_under_xvfb.sh): starts a window manager and the
# application on a temporary wiki of one page, types at the end of its
# paragraph with real key events and presses Save. The page file must gain
# the typed text and an anchor on every block. Leaves a screenshot at $2.
# Exit 77 (skipped) when a tool is missing.
exe="$1"
shot="$2"
here=$(dirname "$0")
. "$here/flow_helpers.sh"
begin_flow openbox xdotool xprop import node
fail_file="$tmp/wiki/pages/alpha.md"
start_window_manager

mkdir -p "$tmp/config" "$tmp/wiki/pages"
printf '# Alpha page\n\nhello\n' > "$tmp/wiki/pages/alpha.md"
start_inspected_app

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
