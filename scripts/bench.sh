#!/usr/bin/env bash
# Times the window's calculation against the bare loop in an optimised build: on Qt's
# offscreen platform, then in a real window on a virtual X server with Qt's accessibility
# bridge on, as when a screen reader listens. Prints the tables; the figures also go to
# build-bench/bench-offscreen.json and build-bench/bench-accessible.json.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib.sh

ensure_packages "${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}" xauth
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build-bench --target bench_form1
XDG_RUNTIME_DIR="$(mktemp -d)"
export XDG_RUNTIME_DIR
trap 'rm -rf "$XDG_RUNTIME_DIR"' EXIT
status=0
QT_QPA_PLATFORM=offscreen build-bench/bench/bench_form1 --json build-bench/bench-offscreen.json || status=1
echo
# A private session bus with the accessibility bus running on it, as on a desktop; Qt
# only joins an accessibility bus that is already there.
xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" dbus-run-session -- bash -c '
    dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress >/dev/null
    QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 \
        exec build-bench/bench/bench_form1 --json build-bench/bench-accessible.json' 2>/dev/null || status=1
exit $status
