# Shared by the window flows: sourced first, then `begin_flow`.

# Checks the tools (exit 77, skipped, when one is missing), makes `tmp` and
# arranges for the application, the window manager, a page probe and `tmp`
# to go at exit.
begin_flow() {
  for tool in "$@"; do
    if ! command -v "$tool" >/dev/null 2>&1; then
      echo "$tool not found: skipped"
      exit 77
    fi
  done
  tmp=$(mktemp -d) || exit 1
  app=""
  wm=""
  probe=""
  trap cleanup EXIT
}

cleanup() {
  [ -n "$probe" ] && kill "$probe" 2>/dev/null
  [ -n "$app" ] && kill "$app" 2>/dev/null
  [ -n "$wm" ] && kill "$wm" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$tmp"
}

# Ends the flow as failed: a screenshot at `shot` when one is wanted, the
# message, the file named by `fail_file` when set, and the application log.
fail() {
  [ -n "$shot" ] && import -window root "$shot" 2>/dev/null
  echo "$1"
  if [ -n "$fail_file" ]; then
    echo "page file:"
    cat "$fail_file"
  fi
  echo "application log:"
  cat "$tmp/app.log"
  exit 1
}

# Polls `$1` (a shell condition) every 0.25 s for up to 30 s.
wait_for() {
  i=0
  while [ $i -lt 120 ]; do
    if eval "$1"; then return 0; fi
    sleep 0.25
    i=$((i + 1))
  done
  return 1
}

# Starts openbox and waits until it manages the display; sets `wm`.
start_window_manager() {
  openbox > "$tmp/wm.log" 2>&1 &
  wm=$!
  wait_for 'xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"' ||
    { cat "$tmp/wm.log"; echo "window manager did not start"; exit 1; }
}

# Sets `wid` to the application's window; false while there is none.
find_window() {
  wid=$(xdotool search --onlyvisible --name '^DiduRaziv$' 2>/dev/null | head -n 1)
  [ -n "$wid" ]
}

# Starts the application on `$tmp/wiki` and `$tmp/config` with its page
# open to the web inspector on a free port, then waits for its window; sets
# `port`, `app` and `wid`.
start_inspected_app() {
  port=$(node -e 'const s=require("net").createServer().listen(0,"127.0.0.1",()=>{console.log(s.address().port);s.close()})')
  NO_COLOR=1 TAVO_NOTES_CONFIG_DIR="$tmp/config" TAVO_WIKI_ROOT="$tmp/wiki" \
    WEBKIT_INSPECTOR_HTTP_SERVER="127.0.0.1:$port" "$exe" > "$tmp/app.log" 2>&1 &
  app=$!
  wid=""
  wait_for find_window || fail "no window"
}

# One probe process answers every question about the application's page,
# over one inspector connection on `port`: a question per line on fd 3,
# its answer on fd 4. Sets `probe`.
start_page_probe() {
  rm -f "$tmp/ask" "$tmp/answer"
  mkfifo "$tmp/ask" "$tmp/answer"
  node --experimental-websocket "$here/page_condition_probe.mjs" "$port" < "$tmp/ask" > "$tmp/answer" &
  probe=$!
  exec 3> "$tmp/ask" 4< "$tmp/answer"
}

# Waits until the page expression `$1` (meaning `$2`) holds, then prints
# the value of the expression `$3` when one is given.
page_holds() {
  question=""
  for part in "$1" "$2" "${3-}"; do
    if [ -n "$part" ]; then
      question="$question $(printf '%s' "$part" | base64 -w0)"
    else
      question="$question -"
    fi
  done
  printf '%s\n' "$question" >&3 && read -r answer <&4 || return 1
  case "$answer" in
    ok) ;;
    "ok "*) printf '%s\n' "${answer#ok }" ;;
    *) echo "$answer" >&2; return 1 ;;
  esac
}
