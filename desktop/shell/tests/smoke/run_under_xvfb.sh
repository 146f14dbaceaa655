#!/bin/sh
# Runs a window test on a virtual display, in a throw-away home so that the
# webview's data never lands in the user's folders. Exit 77 (skipped) when
# the display tools are missing.
for tool in xvfb-run xwininfo; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "$tool not found: skipped"
    exit 77
  fi
done
tmp=$(mktemp -d) || exit 1
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$tmp/home" "$tmp/data" "$tmp/cache" "$tmp/config" "$tmp/run"
chmod 700 "$tmp/run"
export HOME="$tmp/home" XDG_DATA_HOME="$tmp/data" XDG_CACHE_HOME="$tmp/cache" \
  XDG_CONFIG_HOME="$tmp/config" XDG_RUNTIME_DIR="$tmp/run" NO_AT_BRIDGE=1 \
  MESA_SHADER_CACHE_DISABLE=true
xvfb-run -a -s '-screen 0 1920x1080x24' "$@"
