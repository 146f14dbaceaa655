# Shared by the window flows: sourced after `tmp` is set.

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
