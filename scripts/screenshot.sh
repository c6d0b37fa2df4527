#!/usr/bin/env bash
# Photographs the real window, after a typical calculation, on a virtual X server, as
# designed; then with two addend cells changed since, their sums stale; then made
# as large as a maximised window would be (1600 x 981):
#   scripts/screenshot.sh [OUT.png [MAXIMISED.png [STALE.png]]]
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib.sh

out="${1:-docs/window.png}"
maximised="${2:-docs/window-maximised.png}"
stale="${3:-docs/window-stale.png}"
ensure_packages "${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}"
build OFF

work="$(mktemp -d)"
xvfb_pid=""
app_pid=""
cleanup() {
    set +e
    for pid in $app_pid $xvfb_pid; do
        kill "$pid" 2>/dev/null
        wait "$pid" 2>/dev/null
    done
    rm -rf "$work"
}
trap cleanup EXIT

start_xvfb "$work" 1600x1024

XDG_RUNTIME_DIR="$work" QT_QPA_PLATFORM=xcb build/app/matrix-sum &
app_pid=$!
window="$(xdotool search --sync --onlyvisible --name '^Form1$' | head -n1)"
# A typical calculation: 3 columns, 2 rows, random fill, "Расчет" (points inside the designed controls).
xdotool windowfocus --sync "$window"
xdotool mousemove --window "$window" 40 250 click 1
xdotool type 3
xdotool mousemove --window "$window" 40 290 click 1
xdotool type 2
xdotool mousemove --window "$window" 343 248 click 1
xdotool mousemove --window "$window" 524 112 click 1
sleep 0.5 # let the last paint land
import -window "$window" "$out"
# Two cells of the first matrix typed over: their sums no longer hold.
xdotool mousemove --window "$window" 48 45 click 1
xdotool type 77
xdotool key Return
xdotool mousemove --window "$window" 120 70 click 1
xdotool type 50
xdotool key Return
sleep 0.5
import -window "$window" "$stale"
# With no window manager to maximise it, the window is moved and sized as one would.
xdotool windowmove "$window" 0 0 windowsize "$window" 1600 981
sleep 0.5
import -window "$window" "$maximised"
echo "$out" "$maximised" "$stale"
