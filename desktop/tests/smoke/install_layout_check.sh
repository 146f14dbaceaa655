#!/usr/bin/env bash
# Installs the build tree into a temporary prefix and checks what a desktop
# needs: the executable with its modules in one folder, the link in bin/
# that starts it, the menu entry and the icon.
# Usage: install_layout_check.sh BUILD_DIR APP_DIR LINK_TARGET
#   APP_DIR: the executable's folder under the prefix (lib/diduraziv)
#   LINK_TARGET: what bin/diduraziv must point at (../lib/diduraziv/diduraziv)
set -euo pipefail
build_dir="$1"
app_dir="$2"
link_target="$3"
prefix="$(mktemp -d)"
trap 'rm -rf "$prefix"' EXIT

cmake --install "$build_dir" --prefix "$prefix" >/dev/null

failures=0
for path in "$app_dir/diduraziv" "$app_dir/diduraziv-window.so" \
            "$app_dir/diduraziv-readers.so" "$app_dir/diduraziv-serve.so" \
            share/applications/diduraziv.desktop \
            share/icons/hicolor/1024x1024/apps/diduraziv.png; do
  if [ ! -f "$prefix/$path" ]; then
    echo "missing: $path"
    failures=$((failures + 1))
  fi
done
if [ "$(readlink "$prefix/bin/diduraziv")" != "$link_target" ]; then
  echo "bin/diduraziv is not a link to $link_target"
  failures=$((failures + 1))
fi
version="$("$prefix/bin/diduraziv" --version)"
case "$version" in
  "diduraziv "[0-9]*) ;;
  *) echo "bin/diduraziv --version printed: $version"; failures=$((failures + 1)) ;;
esac
exit "$failures"
