#!/usr/bin/env bash
# Remakes the README's three pictures from the real programs:
#   docs/screenshot.png  the whole viewer window (panel and a blended
#                        picture, the start-up message hidden), taken under a
#                        private virtual display with a file picked by a real
#                        double click and the "Overlay" mode chosen;
#   docs/sheet.png       the same window with the sheet of every mode (key g),
#                        the pointer over the "SoftLight" cell;
#   docs/gallery.png     the 25 modes made by quorvane-render from the
#                        bundled pictures, without any display.
# Run from anywhere after a build (./test.sh or ./run.sh builds build/).
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/common.sh
install_missing xvfb xdotool imagemagick
[ -x build/quorvane ] && [ -x build/quorvane-render ] || build_release all

env -u DISPLAY build/quorvane-render --gallery --cell-width 240 \
  data/images/aurora.png data/images/circles.png docs/gallery.png

work=$(mktemp -d)
xvfb_pid=""
app_pid=""
cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

cp -r data "$work/data"
rm -f "$work/data/controlPanelSettings.xml"
# The viewer starts in the "Overlay" mode (number 11), read from its settings.
cat >"$work/data/controlPanelSettings.xml" <<'XML'
<SHADER_BLENDMODE>
    <val_0>11.000000</val_0>
</SHADER_BLENDMODE>
XML
# The viewer with its decoder beside it, as installed.
cp build/quorvane build/quorvane-decoder "$work/"

started=true
start_private_display 1280x720x24 || started=false
xvfb_pid=$PRIVATE_DISPLAY_PID
$started || exit 1

(cd "$work" && exec ./quorvane >/dev/null) &
app_pid=$!
for _ in $(seq 100); do
  window=$(xdotool search --onlyvisible --name '^Quorvane by Telmari$' 2>/dev/null | head -1) && [ -n "$window" ] && break
  sleep 0.1
done
[ -n "${window:-}" ] || { echo "The viewer's window did not appear."; exit 1; }
sleep 1
xdotool windowfocus --sync "$window" key space
# "circles.png", the third row of "Blend Chooser", picked with a double click.
xdotool mousemove --window "$window" 260 331 click --repeat 2 --delay 120 1
sleep 1.5
import -window root -crop 1280x720+0+0 +repage docs/screenshot.png
# The sheet, and the pointer over the third cell of the third row.
xdotool key g
xdotool mousemove --window "$window" 970 260
sleep 1.5
import -window root -crop 1280x720+0+0 +repage docs/sheet.png
echo "Wrote docs/screenshot.png, docs/sheet.png and docs/gallery.png"
