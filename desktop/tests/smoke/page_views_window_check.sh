#!/bin/sh
# Run on a display (see run_under_xvfb.sh): starts the application on a
# temporary wiki holding a page with a formula, code and a local image, opens
# that page from the page tree and checks, through WebKit's remote
# inspector, that both views rendered under the window's content policy.
# Leaves a screenshot at $2.
exe="$1"
shot="$2"
here=$(dirname "$0")
if ! command -v node >/dev/null 2>&1; then
  echo "node not found: skipped"
  exit 77
fi
tmp=$(mktemp -d) || exit 1
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$tmp/config" "$tmp/wiki/pages/img"
# A 40x40 magenta PNG.
echo 'iVBORw0KGgoAAAANSUhEUgAAACgAAAAoCAIAAAADnC86AAAALElEQVR42u3NMQkAAAwDsPo33Zko7AnkT5q+iFgsFovFYrFYLBaLxWKxWLxzzs50NbIdBK0AAAAASUVORK5CYII=' |
  base64 -d > "$tmp/wiki/pages/img/dot.png"
# The page the workspace opens first, by id: the probe's click then opens
# the page below. Clicking the page already open would load it again, and
# the views could be read between the two loads.
printf '# A plain page\n' > "$tmp/wiki/pages/a.md"
cat > "$tmp/wiki/pages/formula.md" <<'PAGE'
# Formula page ^b-aaaaaaaa

$$
\int_0^1 x^2\,dx = \frac{1}{3}
$$ ^b-bbbbbbbb

```python ^b-cccccccc
def square(x):
    return x * x
```

![dot](img/dot.png) ^b-dddddddd
PAGE
port=$(node -e 'const s=require("net").createServer().listen(0,"127.0.0.1",()=>{console.log(s.address().port);s.close()})')
NO_COLOR=1 TAVO_NOTES_CONFIG_DIR="$tmp/config" TAVO_WIKI_ROOT="$tmp/wiki" \
  WEBKIT_INSPECTOR_HTTP_SERVER="127.0.0.1:$port" "$exe" > "$tmp/app.log" 2>&1 &
pid=$!
node --experimental-websocket "$here/page_views_window_probe.mjs" "$port" "pages/formula.md"
status=$?
# The image's own colour on the screen: decoded and painted, not just
# fetched. The window may paint a little after the probe saw the page, so
# the picture is taken again until it shows the image (or time runs out).
magenta_on_screen() {
  convert "$shot" -format %c histogram:info:- | awk '/#FF00FF/ { n += $1 } END { print n + 0 }'
}
if [ -n "$shot" ]; then
  tries=0
  while :; do
    import -window root "$shot" 2>/dev/null || echo "no screenshot taken"
    if [ $status -ne 0 ] || ! command -v convert >/dev/null 2>&1; then break; fi
    magenta=$(magenta_on_screen)
    # 40x40 less what the read view's rounded corners hide.
    [ "$magenta" -ge 1500 ] && break
    tries=$((tries + 1))
    if [ $tries -ge 30 ]; then
      echo "the image is not on the screen ($magenta magenta pixels)"
      status=1
      break
    fi
    sleep 1
  done
fi
kill $pid 2>/dev/null
wait $pid
if [ $status -ne 0 ]; then
  echo "application log:"
  cat "$tmp/app.log"
fi
exit $status
