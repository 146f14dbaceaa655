#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the benchmarks need.
# Idempotent: packages already present are not touched, and apt is only
# consulted when something is missing.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config git
  clang libclang-rt-14-dev clang-format
  libsqlite3-dev nlohmann-json3-dev libyaml-dev
  libcmark-gfm-dev libcmark-gfm-extensions-dev
  libre2-dev libicu-dev
  librust-blake3-dev b3sum
  libspdlog-dev libfmt-dev uuid-dev
  libsecret-1-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libcpp-httplib-dev
  # The front end's files are compressed once at build time and decoded
  # once at run time for a client that cannot take them compressed.
  brotli libbrotli-dev
  # The chat-completions client: libcurl, loaded on the first request, and
  # the certificates it verifies TLS peers against.
  libcurl4 libcurl4-openssl-dev ca-certificates
  sqlite3
  # Document import: Pandoc as a converter, our own PDF, DOCX and ZIP readers.
  pandoc libpoppler-cpp-dev libqpdf-dev libzip-dev libpugixml-dev
  # The desktop window and its tests on a virtual display.
  libgtk-3-dev libwebkit2gtk-4.1-dev xvfb xauth x11-utils
  # Maximise and drag need a window manager; the flow test clicks with
  # xdotool and keeps a screenshot; Chinese texts need a CJK font.
  openbox xdotool imagemagick fonts-noto-cjk
)

# --- front end (ui/): node and npm, and Debian's chromium for browser tests ---
packages+=(chromium)
if ! command -v node >/dev/null 2>&1; then
  packages+=(nodejs npm)
fi
# --- end front end ---

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then
    SUDO="sudo"
  fi

  echo "installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -q
  $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# --- front end (ui/): npm packages, reinstalled only when the lock file is newer ---
ui_dir="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/ui"
if ! node -e 'const [a, b] = process.versions.node.split(".").map(Number);
              process.exit(a > 20 || (a === 20 && b >= 19) ? 0 : 1)'; then
  echo "ui/ needs Node.js 20.19 or newer; found $(node --version)" >&2
  exit 1
fi
if [ ! -d "$ui_dir/node_modules" ] || [ "$ui_dir/package-lock.json" -nt "$ui_dir/node_modules" ]; then
  echo "installing ui/ npm packages"
  (cd "$ui_dir" && npm ci --no-audit --no-fund --loglevel=error >/dev/null)
  # npm ci may leave the folder's own time older than the lock file.
  touch "$ui_dir/node_modules"
fi
# --- end front end ---
