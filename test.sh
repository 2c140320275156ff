#!/usr/bin/env bash
# Installs what the build and the tests need, builds, and runs every test
# (ctest labels unit, gl, e2e). Without a DISPLAY a private virtual display
# is started for the run and stopped afterwards. Extra arguments go to ctest
# (for example: ./test.sh -L unit).
set -euo pipefail
cd "$(dirname "$0")"
. scripts/common.sh
# shellcheck disable=SC2086
install_missing $BUILD_PACKAGES $TEST_PACKAGES
build_release all

xvfb_pid=""
cleanup() { [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true; }
trap cleanup EXIT
if [ -z "${DISPLAY:-}" ]; then
  fifo=$(mktemp -u) && mkfifo "$fifo"
  Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp -noreset 3>"$fifo" >/dev/null 2>&1 &
  xvfb_pid=$!
  read -r -t 20 number <"$fifo" || { echo "The virtual display (Xvfb) did not start."; exit 1; }
  rm -f "$fifo"
  export DISPLAY=":$number"
  echo "Tests run on the private virtual display $DISPLAY"
fi

ctest --test-dir build --output-on-failure -j"$(nproc)" "$@"
