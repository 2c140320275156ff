#!/usr/bin/env bash
# Installs what the build and the tests need, builds, and runs every test
# (ctest labels unit, gl, e2e). Without a DISPLAY a private virtual display
# is started for the run and stopped afterwards. Extra arguments go to ctest
# (for example: ./test.sh -L unit).
#
# ./test.sh --sanitize runs the same tests on a build in build-asan/ with
# AddressSanitizer (leaks included) and UndefinedBehaviorSanitizer, every
# report fatal; the end-to-end tests start that build's programs.
set -euo pipefail
cd "$(dirname "$0")"
. scripts/common.sh
sanitize=false
if [ "${1:-}" = --sanitize ]; then
  sanitize=true
  shift
fi
# shellcheck disable=SC2086
install_missing $BUILD_PACKAGES $TEST_PACKAGES
if $sanitize; then
  build_sanitized
  build_dir=build-asan
  # Inherited by every program the tests start. Leaks reported inside system
  # libraries are listed in the suppression file, nothing of ours.
  # LeakSanitizer here misreads the dynamic TLS blocks of the GL driver's
  # libraries now and then and crashes; without tracking them it only has
  # fewer places to find pointers, so it can report more, never less.
  export ASAN_OPTIONS=detect_leaks=1:halt_on_error=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1:intercept_tls_get_addr=0
  export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
  export LSAN_OPTIONS="suppressions=$PWD/tests/sanitizer/lsan.supp"
else
  build_release all
  build_dir=build
fi

xvfb_pid=""
cleanup() { [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true; }
trap cleanup EXIT
if [ -z "${DISPLAY:-}" ]; then
  started=true
  start_private_display 1920x1080x24 || started=false
  xvfb_pid=$PRIVATE_DISPLAY_PID
  $started || exit 1
  echo "Tests run on the private virtual display $DISPLAY"
fi

ctest --test-dir "$build_dir" --output-on-failure -j"$(nproc)" "$@"
