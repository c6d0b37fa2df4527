#!/usr/bin/env bash
# The program on a Wayland desktop: weston (its X11 back end, on a virtual X
# server, has a keyboard and a clipboard), the program through Qt's Wayland
# plugin, keys typed by xdotool into weston's window, the clipboard through
# wl-copy and wl-paste. By keyboard alone:
#   1. the first context menu, opened by Shift+F10 held as a person holds it,
#      stays open (a compositor refuses a menu shown after its key is let go);
#   2. the whole job: counts, random fill, Расчет, the three grids copied out,
#      the sum checked against the addends;
#   3. a paste from another program, read back by a copy.
#   weston-check.sh PROGRAM [PHOTOGRAPH.png]
set -euo pipefail
program="$(realpath "$1")"
photograph="${2:-}"

work="$(mktemp -d)"
source "$(dirname "$0")/../process-groups.sh"
finish() {
    end_groups
    [[ -n "${KEEP_WORK:-}" ]] && echo "kept $work" >&2 || rm -rf "$work"
}
trap finish EXIT
fail() {
    echo "Wayland: $*" >&2
    echo "--- the program said:" >&2
    grep -v '^\[' "$work/program.log" | tail -n 20 >&2 || true
    exit 1
}

export XDG_RUNTIME_DIR="$work/run"
mkdir -p "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"

display=70
while [[ -e "/tmp/.X11-unix/X$display" || -e "/tmp/.X$display-lock" ]]; do display=$((display + 1)); done
export DISPLAY=":$display"
setsid Xvfb "$DISPLAY" -screen 0 1280x900x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do [[ -e "/tmp/.X11-unix/X$display" ]] && break; sleep 0.1; done

export WAYLAND_DISPLAY=matrix-sum-check
# --debug lets weston-screenshooter photograph it.
setsid weston --backend=x11-backend.so --use-pixman --socket="$WAYLAND_DISPLAY" --width=1280 --height=900 \
    --idle-time=0 --debug >"$work/weston.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do [[ -S "$XDG_RUNTIME_DIR/$WAYLAND_DISPLAY" ]] && break; sleep 0.1; done
[[ -S "$XDG_RUNTIME_DIR/$WAYLAND_DISPLAY" ]] || { cat "$work/weston.log" >&2; fail "weston did not start"; }
xdotool windowfocus --sync "$(xdotool search --sync --classname '^weston' | head -n 1)"

# The protocol log shows whether weston took the menu or sent it away.
(unset DISPLAY; WAYLAND_DEBUG=1 QT_QPA_PLATFORM=wayland exec setsid "$program" >"$work/program.log" 2>&1) &
pids+=($!)
for _ in $(seq 100); do grep -q 'xdg_toplevel@[0-9]*\.set_title("Form1")' "$work/program.log" && break; sleep 0.1; done
# Past its first paint, as a person is before the first key.
sleep 2

keys() { xdotool key --delay 80 "$@"; }
typed() { xdotool type --delay 80 -- "$1"; }
# wl-copy and wl-paste take the keyboard for a moment: keys sent then are lost.
settle() { sleep 1.5; }
# The focused grid's cells, as it copies them out.
copied() {
    keys ctrl+a ctrl+c
    sleep 0.5
    wl-paste --no-newline --type text/plain >"$work/$1" || fail "nothing could be pasted from the $1 grid"
    settle
}

echo "== The first context menu, by Shift+F10"
xdotool keydown shift keydown F10
sleep 0.12
xdotool keyup F10 keyup shift
sleep 1
grep -q 'get_popup' "$work/program.log" || fail "Shift+F10 opened no menu"
! grep -q 'popup_done' "$work/program.log" || fail "weston closed the first menu as it opened"
if [[ -n "$photograph" ]]; then
    (cd "$work" && weston-screenshooter >/dev/null 2>&1) || fail "weston-screenshooter failed"
    mv "$work"/wayland-screenshot-*.png "$photograph"
fi
keys Escape

echo "== The whole job"
# From the first grid: the column count is the fourth stop, the rows' the fifth, random fill the sixth.
keys Tab Tab Tab Tab
typed 3
keys Tab
typed 2
keys Tab space ctrl+Return
keys shift+Tab shift+Tab shift+Tab shift+Tab shift+Tab shift+Tab
copied first
keys Tab
copied second
keys Tab
copied sum
python3 - "$work" <<'EOF' || fail "the sum is not the sum of the addends"
import sys
rows = lambda name: [[int(v) for v in line.split('\t')] for line in open(f"{sys.argv[1]}/{name}").read().splitlines()]
a, b, s = rows('first'), rows('second'), rows('sum')
assert len(a) == 2 and all(len(r) == 3 for r in a), a
assert s == [[x + y for x, y in zip(p, q)] for p, q in zip(a, b)], (a, b, s)
EOF

echo "== A paste from another program"
printf '7\t8\n' | wl-copy
settle
keys shift+Tab shift+Tab ctrl+Home ctrl+v
copied pasted
[[ "$(head -n 1 "$work/pasted")" == $'7\t8\t'* ]] || fail "the paste did not land: $(head -n 1 "$work/pasted")"

echo "Wayland: all checks passed"
