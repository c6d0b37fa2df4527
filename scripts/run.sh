#!/usr/bin/env bash
# Builds the program and starts it on this machine's display.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib.sh

ensure_packages "${BUILD_PACKAGES[@]}"
build OFF
exec build/app/matrix-sum
