#!/usr/bin/env bash
# Installs what building and testing puzzle2d needs, only what is missing: Debian's packages,
# Box2D's Debian source for the browser build (build/deps/box2d) and the browser tests' driver
# (playwright-core from the npm registry, into tests/web/node_modules). Safe to run again; needs
# root (or sudo) on a fresh Debian 12 machine.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  build-essential cmake ninja-build pkg-config dpkg-dev
  libbox2d-dev nlohmann-json3-dev libcli11-dev
  libcairo2-dev libpixman-1-dev libgif-dev libsdl2-dev libimgui-dev libstb-dev
  libgtest-dev googletest libbenchmark-dev
  xvfb xauth xdotool python3-jsonschema
  clang libclang-rt-14-dev
  # The browser build (the web preset): the compiler, the parser its tools run under node, the
  # headless browser of the page's tests, and npm for the browser's driver.
  emscripten node-acorn chromium npm
)

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi

missing=()
for p in "${packages[@]}"; do
  # Node.js from another source than Debian's brings its own npm.
  if [ "$p" = npm ] && command -v npm >/dev/null; then continue; fi
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "setup: all packages present"
else
  echo "setup: installing ${missing[*]}"
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends \
    "${missing[@]}"
fi

# Box2D for the browser: the source of the very package the native build links (2.4.1), from
# Debian's source archive. apt-get source needs a deb-src entry; one is added for the download
# only and removed again, so the machine's sources stay as they were.
box2d_dir=build/deps/box2d
if [ ! -f "$box2d_dir/include/box2d/box2d.h" ]; then
  echo "setup: fetching Box2D's Debian source into $box2d_dir"
  list=/etc/apt/sources.list.d/puzzle2d-box2d-src.sources
  work=$(mktemp -d)
  if id _apt >/dev/null 2>&1; then chown _apt "$work"; fi  # apt downloads as _apt
  drop_list() {
    if [ -f "$list" ]; then
      "${sudo_cmd[@]}" rm -f "$list"
      "${sudo_cmd[@]}" apt-get update -qq || true
    fi
  }
  trap 'drop_list; rm -rf "$work"' EXIT
  printf '%s\n' 'Types: deb-src' 'URIs: http://deb.debian.org/debian' 'Suites: bookworm' \
    'Components: main' 'Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg' |
    "${sudo_cmd[@]}" tee "$list" >/dev/null
  "${sudo_cmd[@]}" apt-get update -qq
  (cd "$work" && apt-get source -qq box2d=2.4.1-3 >/dev/null)
  drop_list
  src=$(find "$work" -maxdepth 1 -type d -name 'box2d-*' | head -n 1)
  if [ -z "$src" ] || [ ! -f "$src/include/box2d/box2d.h" ]; then
    echo "setup: Box2D's source did not unpack as expected" >&2
    exit 1
  fi
  rm -rf "$box2d_dir"
  mkdir -p "$(dirname "$box2d_dir")"
  mv "$src" "$box2d_dir"
  rm -rf "$work"
  trap - EXIT
fi

# The browser tests' driver, at the version package-lock.json names (no browser download: the
# tests drive Debian's chromium).
if [ ! -f tests/web/node_modules/playwright-core/package.json ]; then
  echo "setup: installing playwright-core into tests/web"
  (cd tests/web && npm ci --no-audit --no-fund --silent)
fi
