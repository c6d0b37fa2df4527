#!/usr/bin/env bash
# Times the window's calculation against the bare loop, in an optimised build on Qt's
# offscreen platform: once as most users run it, once with accessibility on as when a
# screen reader listens. Prints the tables; the figures also go to build-bench/*.json.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib.sh

ensure_packages "${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}"
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build-bench --target bench_form1 matrix-sum
XDG_RUNTIME_DIR="$(mktemp -d)"
export XDG_RUNTIME_DIR
trap 'rm -rf "$XDG_RUNTIME_DIR"' EXIT
export QT_QPA_PLATFORM=offscreen
status=0
build-bench/bench/bench_form1 --json build-bench/bench.json || status=1
echo
build-bench/bench/bench_form1 --accessible --json build-bench/bench-accessible.json || status=1
exit $status
