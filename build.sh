#!/usr/bin/env bash
# One entry for building, running and testing on Debian 12.
#   ./build.sh run    install what is missing, build, start the configurator
#   ./build.sh test   install what is missing, build, run every test
#                     (a normal build and an AddressSanitizer/UBSan build)
#   ./build.sh install  install what the program needs, build it alone and
#                     install it into ~/.local/share/velto or $VELTO_HOME (a
#                     folder the user can write: "Velto.ini" lives beside the
#                     program), the launcher ~/.local/bin/velto and the menu
#                     entry ~/.local/share/applications/velto.desktop
#   ./build.sh deps | build
set -euo pipefail
cd "$(dirname "$0")"
ROOT=$(pwd)
JOBS=${JOBS:-$(nproc 2>/dev/null || echo 4)}

# What the program needs to build and run ...
PROGRAM_PACKAGES=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-serialport-dev qtkeychain-qt6-dev libgl-dev
  libsimpleini-dev libicu-dev zlib1g-dev
  # setcap, for the right to bind UDP port 208
  libcap2-bin
  # Qt's own dialogs in Russian
  qt6-translations-l10n
)
# ... and what only the tests, benchmarks and fuzz targets need.
TEST_PACKAGES=(
  libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev
  xvfb xauth xdotool
  libxml2-utils
  # the end-to-end test of the older list frames counts pixels of screenshots
  imagemagick
  # the start-up benchmark watches the X server
  libxcb1-dev
)
PACKAGES=("${PROGRAM_PACKAGES[@]}" "${TEST_PACKAGES[@]}")
PREFIX=${VELTO_HOME:-$HOME/.local/share/velto}
# The launcher and the menu entry go where the desktop looks for a user's own.
BIN_DIR=${XDG_BIN_HOME:-$HOME/.local/bin}
APPS_DIR=${XDG_DATA_HOME:-$HOME/.local/share}/applications

sudo_() { if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi; }

deps() {  # [packages...], all of them by default
  local wanted=("$@")
  [ ${#wanted[@]} -gt 0 ] || wanted=("${PACKAGES[@]}")
  local missing=()
  for p in "${wanted[@]}"; do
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

# The program alone, without the test suite, benchmarks or their packages.
build_program() {
  cmake -S "$ROOT" -B "$ROOT/build-program" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DVELTO_BUILD_TESTS=OFF -DVELTO_BUILD_BENCHMARKS=OFF >/dev/null
  cmake --build "$ROOT/build-program" -j "$JOBS" --target velto
}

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
  # A user's PATH on Debian holds no sbin folder.
  local setcap
  setcap=$(command -v setcap || echo /usr/sbin/setcap)
  if ! sudo_ "$setcap" 'cap_net_bind_service,cap_net_admin+ep' "$1"; then
    echo "setcap failed: without it the UDP link cannot bind port 208" >&2
  fi
}

run_program() {
  build
  grant_caps "$ROOT/build/src/app/velto"
  exec "$ROOT/build/src/app/velto"
}

# The program's folder holds the binary, "Velto.ini" (kept when present),
# "Velto.chm", the icon and the device libraries IEC_103 and MODBUS (from
# dist/ when the repository has them). The launcher is a link in BIN_DIR,
# the menu entry a file in APPS_DIR.
install_program() {
  build_program
  mkdir -p "$PREFIX" "$BIN_DIR" "$APPS_DIR"
  install -m 755 "$ROOT/build-program/src/app/velto" "$PREFIX/velto.new"
  mv -f "$PREFIX/velto.new" "$PREFIX/velto"
  install -m 644 "$ROOT/src/shell/ui/icons/program.png" "$PREFIX/velto.png"
  if [ -d "$ROOT/dist" ]; then
    for item in Velto.chm IEC_103 MODBUS; do
      if [ -e "$ROOT/dist/$item" ]; then cp -rn "$ROOT/dist/$item" "$PREFIX/"; fi
    done
  fi
  grant_caps "$PREFIX/velto"
  ln -sfn "$PREFIX/velto" "$BIN_DIR/velto"
  cat >"$APPS_DIR/velto.desktop" <<DESKTOP
[Desktop Entry]
Type=Application
Name=Конфигуратор контроллера ВЕЛТО
Exec=$PREFIX/velto
Path=$PREFIX
Icon=$PREFIX/velto.png
Terminal=false
Categories=Utility;
DESKTOP
  echo "Installed into $PREFIX; launcher $BIN_DIR/velto, menu entry $APPS_DIR/velto.desktop"
  case ":$PATH:" in
    *":$BIN_DIR:"*) ;;
    *) echo "$BIN_DIR is not on PATH yet: on Debian it is from the next login on (or start $PREFIX/velto)" ;;
  esac
}

case "${1:-}" in
  deps) deps ;;
  build) deps; build ;;
  run) deps; run_program ;;
  install) deps "${PROGRAM_PACKAGES[@]}"; install_program ;;
  test) deps; test_all ;;
  *) echo "usage: $0 run|test|build|install|deps" >&2; exit 2 ;;
esac
