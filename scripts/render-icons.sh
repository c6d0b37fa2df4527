#!/usr/bin/env bash
# Renders the program's PNG and Windows icons from its SVG; they are committed, so the
# build needs no renderer. Run again whenever the SVG changes.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib.sh

ensure_packages librsvg2-bin imagemagick
svg=dist/icons/io.github.matrixsum.MatrixSum.svg
for size in 48 128 256; do
    rsvg-convert --width "$size" --height "$size" "$svg" --output "dist/icons/io.github.matrixsum.MatrixSum-$size.png"
done
# Windows takes one .ico with the small sizes its lists and title bars use, besides the large.
small="$(mktemp -d)"
trap 'rm -rf "$small"' EXIT
for size in 16 24 32; do
    rsvg-convert --width "$size" --height "$size" "$svg" --output "$small/$size.png"
done
convert "$small/16.png" "$small/24.png" "$small/32.png" dist/icons/io.github.matrixsum.MatrixSum-48.png \
    dist/icons/io.github.matrixsum.MatrixSum-256.png dist/icons/io.github.matrixsum.MatrixSum.ico
ls dist/icons
