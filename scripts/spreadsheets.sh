#!/usr/bin/env bash
# What gnumeric and LibreOffice make of a copy from the window: for each block,
# pasted into the window and copied from it, whether the X clipboard offers an
# HTML table beside the text, and where it does, whether each spreadsheet's own
# HTML import (ssconvert; LibreOffice's "HTML (StarCalc)" filter) reads the
# exact bytes offered back cell for cell. By hand; it installs both.
#   scripts/spreadsheets.sh
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib.sh

ensure_packages "${BUILD_PACKAGES[@]}" xvfb xdotool xclip gnumeric libreoffice-calc python3
build OFF

work="$(mktemp -d)"
xvfb_pid=""
app_pid=""
stop_app() {
    if [[ -n $app_pid ]]; then
        kill "$app_pid" 2>/dev/null || true
        wait "$app_pid" 2>/dev/null || true
    fi
    app_pid=""
}
cleanup() {
    set +e
    stop_app
    [[ -n $xvfb_pid ]] && kill "$xvfb_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

Xvfb -displayfd 3 -screen 0 1600x1024x24 -nolisten tcp -noreset 3>"$work/display" 2>/dev/null &
xvfb_pid=$!
for _ in $(seq 100); do [[ -s "$work/display" ]] && break; sleep 0.1; done
export DISPLAY=":$(cat "$work/display")"

# Whether two tables hold the same cells, empty cells at the ends of rows and
# the table aside.
same_cells() {
    python3 - "$1" "$2" "$3" <<'PY'
import csv, sys
def rows(path, delimiter):
    with open(path, newline='', encoding='utf-8') as f:
        table = [[cell for cell in row] for row in csv.reader(f, delimiter=delimiter)]
    table = [row[:max((i + 1 for i, c in enumerate(row) if c != ''), default=0)] for row in table]
    while table and not table[-1]:
        table.pop()
    return table
sys.exit(0 if rows(sys.argv[1], '\t') == rows(sys.argv[2], sys.argv[3]) else 1)
PY
}

check() {
    local name="$1" block="$2"
    printf '%s' "$block" >"$work/block.tsv"
    XDG_RUNTIME_DIR="$work" QT_QPA_PLATFORM=xcb build/app/matrix-sum 2>/dev/null &
    app_pid=$!
    local window
    window="$(xdotool search --sync --onlyvisible --name '^Form1$' | head -n1)"
    xdotool windowfocus --sync "$window"
    xclip -selection clipboard -i "$work/block.tsv"
    # The first grid's first cell, then paste, select it all and copy.
    xdotool mousemove --window "$window" 25 40 click 1
    xdotool key ctrl+v ctrl+a ctrl+c
    sleep 1
    if ! xclip -selection clipboard -o -t TARGETS | grep -qx 'text/html'; then
        printf '%-34s text only\n' "$name"
        stop_app
        return
    fi
    xclip -selection clipboard -o -t text/html >"$work/copy.html"
    stop_app
    local gnumeric libreoffice
    ssconvert "$work/copy.html" "$work/gnumeric.csv" >/dev/null 2>&1
    gnumeric=$(same_cells "$work/block.tsv" "$work/gnumeric.csv" , && echo "cell for cell" || echo "CHANGED")
    soffice --headless --infilter="HTML (StarCalc)" --convert-to csv --outdir "$work/lo" "$work/copy.html" \
        >/dev/null 2>&1
    libreoffice=$(same_cells "$work/block.tsv" "$work/lo/copy.csv" , && echo "cell for cell" || echo "CHANGED")
    printf '%-34s HTML offered; gnumeric: %s; LibreOffice: %s\n' "$name" "$gnumeric" "$libreoffice"
}

numbers=$'1\t-2\t\n2147483648\t0\t-999999999999999\n-7\t\t100000\n'
wide() { python3 -c "import sys; n=int(sys.argv[1]); print('\n'.join('\t'.join(str((r+1)*c - 500) for c in range(n)) for r in range(2)))" "$1"; }
check "integers, negatives, empty cells" "$numbers"
check "256 columns of integers" "$(wide 256)"$'\n'
check "257 columns of integers" "$(wide 257)"$'\n'
check "texts that look like numbers" $'007\t-0\t 7\n1e3\t+5\t1\n'
check "a line break and a tab in cells" $'"x\ny"\t"a\tb"\n'
