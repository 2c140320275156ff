#!/usr/bin/env bash
# Installs what is missing, builds, and starts the viewer on the bundled data.
# ./run.sh --package builds the Debian package instead (build/quorvane_*.deb).
set -euo pipefail
cd "$(dirname "$0")"
. scripts/common.sh
if [ "${1:-}" = --package ]; then
  # shellcheck disable=SC2086
  install_missing $BUILD_PACKAGES $PACKAGE_PACKAGES
  build_release viewer
  (cd build && cpack -G DEB)
  exit 0
fi
# shellcheck disable=SC2086
install_missing $BUILD_PACKAGES
build_release viewer
if [ -z "${DISPLAY:-}" ]; then
  echo "No DISPLAY: the viewer needs a graphical session to open its window."
  exit 1
fi
exec ./build/quorvane
