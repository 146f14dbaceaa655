#!/bin/sh
# Run on a display (see run_under_xvfb.sh): starts the application with a
# temporary wiki and settings folder, then checks that its window "main" is
# 1200x800 and that the first screen's calls were answered through the
# command channel, and that SIGTERM then ends it cleanly (exit 0).
exe="$1"
tmp=$(mktemp -d) || exit 1
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$tmp/config" "$tmp/wiki/pages"
printf '# Alpha page\n\nhello\n' > "$tmp/wiki/pages/alpha.md"
NO_COLOR=1 TAVO_NOTES_CONFIG_DIR="$tmp/config" TAVO_WIKI_ROOT="$tmp/wiki" \
  "$exe" > "$tmp/app.log" 2>&1 &
pid=$!
seen=""
i=0
while [ $i -lt 60 ]; do
  if xwininfo -root -tree | grep '"DiduRaziv"' | grep -q ' 1200x800+' &&
     grep -q 'command wiki_root answered' "$tmp/app.log" &&
     grep -q 'command wiki_list_pages answered' "$tmp/app.log"; then
    seen=yes
    break
  fi
  sleep 0.5
  i=$((i + 1))
done
kill $pid 2>/dev/null
wait $pid
status=$?
if [ -z "$seen" ]; then
  echo "window or first-screen answers not seen; windows:"
  xwininfo -root -tree | grep '"DiduRaziv"'
  echo "application log:"
  cat "$tmp/app.log"
  exit 1
fi
if [ "$status" -ne 0 ]; then
  echo "SIGTERM ended the application with status $status, not 0; application log:"
  cat "$tmp/app.log"
  exit 1
fi
