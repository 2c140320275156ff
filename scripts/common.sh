# Shared by run.sh and test.sh: installing what is missing and building.
# Sourced, not run.

BUILD_PACKAGES="cmake g++ make pkg-config freeglut3-dev libglew-dev libfreeimage-dev libtinyxml-dev
  libgl1-mesa-dev libglu1-mesa-dev libgl1-mesa-dri libegl-dev libegl-mesa0 libx11-dev libseccomp-dev zlib1g-dev
  libjpeg62-turbo-dev libpng-dev libwebp-dev liblcms2-dev libtiff-dev"
# dpkg-dev computes the Debian package's dependencies (dpkg-shlibdeps).
PACKAGE_PACKAGES="dpkg-dev"
# The package's test also checks the menu entry, the manual pages and lintian's
# verdict. ImageMagick decodes reference pictures and, with Python's PIL, reads
# the PNG encoder's files in the tests; ImageMagick, vips and GNU parallel
# (vips on every core) are what renderBench measures the renderer against. The reference decoders: djpeg
# (libjpeg-turbo-progs) for JPEG, cwebp and dwebp (webp) for WebP, PIL's
# ImageCms for colour profiles, which come from colord-data. xclip reads and
# fills the clipboard in the copy and paste tests; xprop (x11-utils) reads the
# window's class and process.
TEST_PACKAGES="libgtest-dev libbenchmark-dev xvfb xauth xdotool xclip x11-utils $PACKAGE_PACKAGES lintian desktop-file-utils man-db
  imagemagick python3-pil libvips-tools parallel webp libjpeg-turbo-progs colord-data"

# sudo can be used when it needs no password, or when someone is at the
# terminal to type one.
can_sudo() {
  command -v sudo >/dev/null 2>&1 || return 1
  sudo -n true 2>/dev/null || [ -t 0 ]
}

# Installs every Debian package of "$@" that is not installed yet: with
# apt-get as root, through sudo otherwise; where neither can work, prints the
# one command needed and stops.
install_missing() {
  local missing=()
  for pkg in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
      missing+=("$pkg")
    fi
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local line="apt-get update && apt-get install -y ${missing[*]}"
  if [ "$(id -u)" -eq 0 ]; then
    apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" || return 1
  elif can_sudo; then
    sudo apt-get update -qq && sudo DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" || return 1
  else
    echo "Some packages are missing. Please run, as root:"
    echo "  $line"
    exit 1
  fi
}

# Configures and builds a Release build in build/. With "viewer" only the
# two programs (the viewer and quorvane-render) are built, so GoogleTest and
# Google Benchmark are not needed; with "all" the tests and benchmarks too.
build_release() {
  local with_tests=OFF target=(--target quorvane quorvane-render)
  if [ "${1:-all}" = all ]; then with_tests=ON; target=(); fi
  cmake -S . -B build -DCMAKE_BUILD_TYPE=Release \
    -DBUILD_TESTING=$with_tests -DQUORVANE_BENCHMARKS=$with_tests >/dev/null &&
    cmake --build build -j"$(nproc)" "${target[@]}"
}

# Configures and builds the tests with AddressSanitizer and
# UndefinedBehaviorSanitizer in build-asan/ (no benchmarks: their figures
# would mean nothing there).
build_sanitized() {
  cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Release -DQUORVANE_SANITIZE=ON \
    -DBUILD_TESTING=ON -DQUORVANE_BENCHMARKS=OFF >/dev/null &&
    cmake --build build-asan -j"$(nproc)"
}

# Starts a private virtual display (Xvfb) with one screen of "$1"
# (WIDTHxHEIGHTxDEPTH) on a display number it picks itself, and exports
# DISPLAY. Its process id is left in PRIVATE_DISPLAY_PID for the caller to
# stop, also when it did not come up in time.
start_private_display() {
  local fifo number=""
  fifo=$(mktemp -u) && mkfifo "$fifo" || return 1
  Xvfb -displayfd 3 -screen 0 "$1" -nolisten tcp -noreset 3>"$fifo" >/dev/null 2>&1 &
  PRIVATE_DISPLAY_PID=$!
  read -r -t 20 number <"$fifo" || true
  rm -f "$fifo"
  if [ -z "$number" ]; then
    echo "The virtual display (Xvfb) did not start."
    return 1
  fi
  export DISPLAY=":$number"
}
