#!/usr/bin/env bash
# Renders the program's PNG icons from its SVG; the PNGs are committed, so the
# build needs no renderer. Run again whenever the SVG changes.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib.sh

ensure_packages librsvg2-bin
svg=dist/icons/io.github.matrixsum.MatrixSum.svg
for size in 48 128 256; do
    rsvg-convert --width "$size" --height "$size" "$svg" --output "dist/icons/io.github.matrixsum.MatrixSum-$size.png"
done
ls dist/icons
