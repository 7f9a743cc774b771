#!/usr/bin/env bash
# One entry for building, running and testing on Debian 12.
#   ./build.sh run    install what is missing, build, start the configurator
#   ./build.sh test   install what is missing, build, run every test
#                     (a normal build and an AddressSanitizer/UBSan build)
#   ./build.sh install  build and install into ~/.local/share/velto (a folder
#                     the user can write: "Velto.ini" lives beside the program)
#                     with the launcher ~/.local/bin/velto
#   ./build.sh deps | build
set -euo pipefail
cd "$(dirname "$0")"
ROOT=$(pwd)
JOBS=${JOBS:-$(nproc 2>/dev/null || echo 4)}

PACKAGES=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-serialport-dev qtkeychain-qt6-dev libgl-dev
  libsimpleini-dev libicu-dev zlib1g-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev
  xvfb xauth libcap2-bin xdotool
  qt6-translations-l10n
  libxml2-utils
  # the end-to-end test of the older list frames counts pixels of screenshots
  imagemagick
  # the start-up benchmark watches the X server
  libxcb1-dev
)
PREFIX=${VELTO_HOME:-$HOME/.local/share/velto}

sudo_() { if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi; }

deps() {
  local missing=()
  for p in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    sudo_ apt-get update
    sudo_ env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
  fi
}

configure_build() {  # <dir> [cmake args...]
  local dir=$1; shift
  cmake -S "$ROOT" -B "$dir" -G Ninja "$@" >/dev/null
  cmake --build "$dir" -j "$JOBS"
}

build() { configure_build "$ROOT/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo; }

run_tests() {  # <dir>
  (cd "$1" && QT_QPA_PLATFORM=offscreen ctest -j "$JOBS" --output-on-failure --timeout 300)
}

test_all() {
  build
  run_tests "$ROOT/build"
  configure_build "$ROOT/build-asan" -DCMAKE_BUILD_TYPE=Debug -DVELTO_SANITIZE=ON -DVELTO_BUILD_BENCHMARKS=OFF
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    run_tests "$ROOT/build-asan"
  fuzz_all
  echo "All tests passed."
}

# Every fuzz target runs for FUZZ_SECONDS (default 60) from its seed corpus;
# new inputs go to a scratch folder, not into the repository.
fuzz_all() {
  configure_build "$ROOT/build-fuzz" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
    -DVELTO_BUILD_FUZZERS=ON -DVELTO_BUILD_TESTS=OFF -DVELTO_BUILD_BENCHMARKS=OFF
  local seconds=${FUZZ_SECONDS:-60}
  for f in "$ROOT"/build-fuzz/fuzz/fuzz_*; do
    [ -f "$f" ] && [ -x "$f" ] || continue
    local name=${f##*/fuzz_}
    local scratch
    scratch=$(mktemp -d)
    echo "Fuzzing $name for ${seconds}s"
    "$f" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 -print_final_stats=1 \
      "$scratch" "$ROOT/fuzz/corpus/$name" 2>&1 | tail -n 12
    local rc=${PIPESTATUS[0]}
    rm -rf "$scratch"
    [ "$rc" -eq 0 ] || { echo "Fuzz target $name failed" >&2; return 1; }
  done
}

# UDP port 208 is privileged: the binary gets the right to bind it, and to
# flush the controller's ARP entry, so the program never runs as root.
grant_caps() {  # <binary>
  if ! sudo_ setcap 'cap_net_bind_service,cap_net_admin+ep' "$1"; then
    echo "setcap failed: without it the UDP link cannot bind port 208" >&2
  fi
}

run_program() {
  build
  grant_caps "$ROOT/build/src/app/velto"
  exec "$ROOT/build/src/app/velto"
}

# The program's folder holds the binary, "Velto.ini" (kept when present),
# "Velto.chm" and the device libraries IEC_103 and MODBUS (from dist/ when
# the repository has them).
install_program() {
  build
  mkdir -p "$PREFIX" "$HOME/.local/bin" "$HOME/.local/share/applications"
  install -m 755 "$ROOT/build/src/app/velto" "$PREFIX/velto.new"
  mv -f "$PREFIX/velto.new" "$PREFIX/velto"
  if [ -d "$ROOT/dist" ]; then
    for item in Velto.chm IEC_103 MODBUS; do
      if [ -e "$ROOT/dist/$item" ]; then cp -rn "$ROOT/dist/$item" "$PREFIX/"; fi
    done
  fi
  grant_caps "$PREFIX/velto"
  ln -sfn "$PREFIX/velto" "$HOME/.local/bin/velto"
  cat >"$HOME/.local/share/applications/velto.desktop" <<DESKTOP
[Desktop Entry]
Type=Application
Name=Конфигуратор контроллера ВЕЛТО
Exec=$PREFIX/velto
Path=$PREFIX
Terminal=false
Categories=Utility;
DESKTOP
  echo "Installed into $PREFIX; start it with: velto (~/.local/bin) or $PREFIX/velto"
}

case "${1:-}" in
  deps) deps ;;
  build) deps; build ;;
  run) deps; run_program ;;
  install) deps; install_program ;;
  test) deps; test_all ;;
  *) echo "usage: $0 run|test|build|install|deps" >&2; exit 2 ;;
esac
