#!/bin/sh
# Run on a display (see run_under_xvfb.sh): starts a window manager and the
# application on a temporary wiki of three linked pages, clicks the Graph tab
# with real pointer events, checks the drawing, keeps a screenshot of it at
# $2 and double-clicks the node of another page, which must open that page
# in the editor. Exit 77 (skipped) when a tool is missing.
exe="$1"
shot="$2"
here=$(dirname "$0")
. "$here/flow_helpers.sh"
begin_flow openbox xdotool xprop import node
start_window_manager

mkdir -p "$tmp/config" "$tmp/wiki/pages" "$tmp/wiki/concepts"
printf '# Alpha ^b-alpha001\n\nSee [[pages/beta.md]] and #ml ^b-alpha002\n' > "$tmp/wiki/pages/alpha.md"
printf '# Beta ^b-beta0001\n\nOn [[concepts/gamma.md]] ^b-beta0002\n' > "$tmp/wiki/pages/beta.md"
printf '# Gamma ^b-gamma001\n' > "$tmp/wiki/concepts/gamma.md"
start_inspected_app
probe() { node --experimental-websocket "$here/element_centre_probe.mjs" "$port" "$@"; }

# The first page (lowest id) opens at start; then the Graph tab.
probe '[data-testid="wiki-editor-page-id"]' concepts/gamma.md > /dev/null || fail "the first page never opened"
tab=$(probe '[data-testid="wiki-view-tab-graph"]') || fail "no Graph tab"
xdotool windowactivate --sync "$wid" 2>/dev/null
xdotool mousemove --window "$wid" $tab click 1

drawn=$(node --experimental-websocket "$here/graph_window_probe.mjs" "$port" drawn) || fail "the graph was never drawn"
echo "drawn: $drawn"
[ "$drawn" = "concepts/gamma.md ml pages/alpha.md pages/beta.md / 3 edges" ] || fail "unexpected drawing: $drawn"
# The page is laid out before the window has painted it.
sleep 1
import -window root "$shot" || fail "no screenshot"

beta=$(probe '[data-node-id="pages/beta.md"] circle') || fail "no node for pages/beta.md"
xdotool mousemove --window "$wid" $beta click --repeat 2 --delay 80 1
node --experimental-websocket "$here/graph_window_probe.mjs" "$port" opened pages/beta.md ||
  fail "the double-click never opened pages/beta.md in the editor"
echo "screenshot: $shot"
