#!/bin/sh
# Starts the application on a virtual display with a temporary wiki and
# settings folder, then checks that its window "main" is 1200x800 and that
# the first screen's calls were answered through the command channel.
# Exit 77 (skipped) when the display tools are missing.
exe="$1"
for tool in xvfb-run xwininfo; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "$tool not found: skipped"
    exit 77
  fi
done
tmp=$(mktemp -d) || exit 1
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$tmp/home" "$tmp/config" "$tmp/run" "$tmp/wiki/pages"
chmod 700 "$tmp/run"
printf '# Alpha page\n\nhello\n' > "$tmp/wiki/pages/alpha.md"
cat > "$tmp/inside.sh" <<INSIDE
#!/bin/sh
"$exe" > "$tmp/app.log" 2>&1 &
pid=\$!
found=""
i=0
while [ \$i -lt 60 ]; do
  if xwininfo -root -tree | grep '"DiduRaziv"' | grep -q ' 1200x800+' &&
     grep -q 'command wiki_list_pages answered' "$tmp/app.log" &&
     grep -q 'command wiki_root answered' "$tmp/app.log"; then
    found=yes
    break
  fi
  sleep 0.5
  i=\$((i + 1))
done
xwininfo -root -tree | grep '"DiduRaziv"'
kill \$pid
wait \$pid
[ -n "\$found" ]
INSIDE
chmod +x "$tmp/inside.sh"
export HOME="$tmp/home" XDG_CONFIG_HOME="$tmp/config" XDG_DATA_HOME="$tmp/home/data" \
  XDG_CACHE_HOME="$tmp/home/cache" XDG_RUNTIME_DIR="$tmp/run" NO_AT_BRIDGE=1 NO_COLOR=1 \
  TAVO_NOTES_CONFIG_DIR="$tmp/config" TAVO_WIKI_ROOT="$tmp/wiki" MESA_SHADER_CACHE_DISABLE=true
if xvfb-run -a -s '-screen 0 1920x1080x24' "$tmp/inside.sh"; then
  exit 0
fi
echo "window or first-screen answers not seen; application log:"
cat "$tmp/app.log"
exit 1
