#!/usr/bin/env bash
# What gnumeric and LibreOffice make of a copy from the window: for each block,
# pasted into the window and copied from it, whether the X clipboard offers an
# HTML table beside the text, and where it does, whether each spreadsheet's own
# HTML import (ssconvert; LibreOffice's "HTML (StarCalc)" filter) reads the
# exact bytes offered back cell for cell. Then the other way, in a Russian
# locale, through the real X clipboard: sheets copied in a windowed Calc and in
# gnumeric, and pages' tables copied in chromium, at 3 x 3 and 100 x 100, pasted
# into the window, each case beside what the paste must land (only the visible
# rows and columns; a merge's value in its top-left cell, the cells it covers
# empty; a number in a number format as its true value); and a 1000 x 1000
# paste from each spreadsheet, cell for cell, timed beside the spreadsheet's
# own hand-over. By hand; it installs all three.
#   scripts/spreadsheets.sh
#   MATRIX_SUM=/path/to/matrix-sum scripts/spreadsheets.sh   (another build of the program, as it is)
set -euo pipefail
[[ -n ${MATRIX_SUM:-} ]] && MATRIX_SUM="$(realpath "$MATRIX_SUM")"
cd "$(dirname "$0")/.."
source scripts/lib.sh

ensure_packages "${BUILD_PACKAGES[@]}" xvfb xdotool xclip gnumeric libreoffice-calc libreoffice-gtk3 chromium \
    python3 python3-xlib locales
if [[ -z ${MATRIX_SUM:-} ]]; then
    build OFF
    MATRIX_SUM=build/app/matrix-sum
fi
program="$MATRIX_SUM"
here=scripts/spreadsheets

work="$(mktemp -d)"
xvfb_pid=""
app_pid=""
others=()
stop_app() {
    if [[ -n $app_pid ]]; then
        kill "$app_pid" 2>/dev/null || true
        wait "$app_pid" 2>/dev/null || true
    fi
    app_pid=""
}
# A program started here, and what it started itself (soffice runs soffice.bin).
stop_other() {
    local child pid kept=()
    for child in $(pgrep -P "$1"); do kill "$child" 2>/dev/null || true; done
    kill "$1" 2>/dev/null || true
    wait "$1" 2>/dev/null || true
    for pid in "${others[@]}"; do [[ $pid != "$1" ]] && kept+=("$pid"); done
    others=("${kept[@]}")
}
cleanup() {
    set +e
    stop_app
    for pid in "${others[@]}"; do stop_other "$pid"; done
    [[ -n $xvfb_pid ]] && kill "$xvfb_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

start_xvfb "$work" 1600x1024

# Whether two tables hold the same cells, empty cells at the ends of rows and
# the table aside.
same_cells() { python3 "$here/same-cells.py" "$@"; }

check() {
    local name="$1" block="$2"
    printf '%s' "$block" >"$work/block.tsv"
    XDG_RUNTIME_DIR="$work" QT_QPA_PLATFORM=xcb "$program" 2>/dev/null &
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
    soffice --headless -env:UserInstallation="file://$work/lo-convert" --infilter="HTML (StarCalc)" --convert-to csv --outdir "$work/lo" "$work/copy.html" \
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

# ---- Pasted into the window, in a Russian locale -------------------------------------------

mkdir -p "$work/locale"
localedef -i ru_RU -f UTF-8 "$work/locale/ru_RU.UTF-8" 2>/dev/null || [[ -d "$work/locale/ru_RU.UTF-8" ]]
export LOCPATH="$work/locale"

# Who owns the clipboard (0: nobody), as an X client asks.
clipboard_owner() {
    /usr/bin/python3 -c "from Xlib import display; d = display.Display()
owner = d.get_selection_owner(d.intern_atom('CLIPBOARD'))
print(getattr(owner, 'id', owner))"
}

# Pastes the clipboard into the first grid of a new window; its cells, read back through its
# own copy, go to FILE, and the seconds from Ctrl+V until that copy was on the clipboard to
# standard output ('never' and an empty FILE when it did not come within LIMIT seconds).
paste_into_window() {
    local file="$1" limit="${2:-60}"
    XDG_RUNTIME_DIR="$work" QT_QPA_PLATFORM=xcb LANG=ru_RU.UTF-8 "$program" 2>/dev/null &
    app_pid=$!
    local window seconds
    window="$(xdotool search --sync --onlyvisible --name '^Form1$' | head -n1)"
    xdotool windowfocus --sync "$window"
    xdotool mousemove --window "$window" 25 40 click 1
    sleep 0.5
    if seconds="$(/usr/bin/python3 "$here/timed-paste.py" "$window" "$limit")"; then
        sleep 0.3
        xclip -selection clipboard -o | tr -d '\r' >"$file"
    else
        : >"$file"
    fi
    echo "$seconds"
    stop_app
}

# Copies in a program's window with KEYS until its copy takes the clipboard from a marker
# of ours (a spreadsheet busy with a large sheet may miss the first try).
copy_in() {
    local window="$1" keys="$2" marker
    printf 'nothing copied yet' | xclip -selection clipboard -i
    sleep 0.2
    marker="$(clipboard_owner)"
    for _ in 1 2 3 4; do
        xdotool windowfocus --sync "$window"
        sleep 0.3
        # shellcheck disable=SC2086
        xdotool key --delay 300 $keys
        for _ in $(seq 50); do
            [[ $(clipboard_owner) != "$marker" ]] && return 0
            sleep 0.1
        done
    done
    echo "the copy in window $window never took the clipboard" >&2
    return 1
}

# One case: the clipboard pasted into a new window, what landed beside what the rule says
# must (EXPECTED: a file, or 'row / row' of 'cell|cell').
paste_case() {
    local name="$1" sees="$2" expected="$3" seconds got
    seconds="$(paste_into_window "$work/landed.tsv")"
    printf '%s\n    sees:   %s\n' "$name" "$sees"
    if [[ $seconds == never ]]; then
        printf '    LANDED OTHERWISE: the paste did not end within 60 s\n'
    elif got="$(python3 "$here/landed.py" "$work/landed.tsv" "$expected")"; then
        printf '    lands as the rule says: %s\n' "$got"
    else
        printf '    LANDED OTHERWISE: %s\n' "$got"
    fi
}

sheets="$work/sheets"
mkdir -p "$sheets"
python3 "$here/make-sheets.py" "$sheets"
python3 "$here/make-pages.py" "$sheets"
# The 1000 x 1000 block, as a sheet of each spreadsheet's own.
python3 -c "
import random
random.seed(7)
print('\n'.join(','.join(str(random.randint(-999999, 999999)) for _ in range(1000)) for _ in range(1000)))" >"$sheets/large.csv"
tr ',' '\t' <"$sheets/large.csv" >"$sheets/large.tsv"
# gnumeric opens what ssconvert makes of Calc's ODS, the values under a merge put back.
soffice --headless -env:UserInstallation="file://$work/lo-convert" --convert-to ods --outdir "$sheets" \
    "$sheets"/*.fods "$sheets/large.csv" >/dev/null 2>&1
for fods in "$sheets"/*.fods; do
    sheet="${fods%.fods}"
    ssconvert "$sheet.ods" "$sheet.ssconvert.gnumeric" >/dev/null 2>&1
    python3 "$here/patch-gnumeric.py" "$sheet.ssconvert.gnumeric" "$sheet.gnumeric" "$(cat "$sheet.hidden")" \
        "$(cat "$sheet.covered")"
done
ssconvert "$sheets/large.csv" "$sheets/large.gnumeric" >/dev/null 2>&1

echo
echo "Pasted into the window (row / row, cell | cell; a 100 x 100 by its size and how it differs):"

# Each case's sheet as the user sees it, by size (3: cell (r, c) = 10r + c, the case at B2;
# 100: 1000r + c, the case at row 50, column 50).
declare -A sees=(
    [fraction-3]='11|12|13 / 21|3|23 / 31|32|33 (B2 is 2.5 in format 0)'
    [fraction-100]='100 x 100, the cell at row 50, column 50 shows 3 (2.5 in format 0)'
    [red-3]='11|12|13 / 21|7 (red)|23 / 31|32|33 (B2 is -7 in format 0;[RED]0)'
    [red-100]='100 x 100, the cell at row 50, column 50 a red 7 (-7 in format 0;[RED]0)'
    [hidden-3]='11|13 / 31|33 (row 2 and column B hidden)'
    [hidden-100]='99 x 99 of 100 x 100 (row 50 and column 50 hidden)'
    [merge-3]='11|12|13 / 21|22 (over B2:C3) / 31 (B2:C3 merged over 23, 32 and 33)'
    [merge-100]='100 x 100, rows 50-51 x columns 50-51 merged, showing 50050; the 3 cells under it hold values'
)
declare -A described=([fraction]='2.5 shown as 3' [red]='a red-only negative' [hidden]='a row and a column hidden'
    [merge]='a merged 2 x 2 over values')

# Opens FILE in the windowed Calc (one process, one profile: a later call hands the file to
# it and ends); the document's window id in `window`.
calc_pid=""
open_in_calc() {
    LANG=ru_RU.UTF-8 soffice --calc --norestore --nologo -env:UserInstallation="file://$work/lo" "$1" \
        >/dev/null 2>&1 &
    if [[ -z $calc_pid ]]; then
        calc_pid=$!
        others+=("$calc_pid")
    fi
    window="$(xdotool search --sync --onlyvisible --name "^$(basename "$1") - " | head -n1)"
    sleep "${2:-3}"
}
# Opens FILE in a gnumeric of its own: its process id in gnumeric_pid, its window's in `window`.
open_in_gnumeric() {
    LANG=ru_RU.UTF-8 gnumeric --no-splash "$1" >/dev/null 2>&1 &
    gnumeric_pid=$!
    others+=("$gnumeric_pid")
    window="$(xdotool search --sync --onlyvisible --name "$(basename "$1")" | head -n1)"
    sleep "${2:-3}"
}

for case in fraction red hidden merge; do
    for size in 3 100; do
        open_in_calc "$sheets/$case-$size.fods"
        copy_in "$window" "ctrl+Home ctrl+shift+End ctrl+c"
        paste_case "Calc $size x $size, ${described[$case]}" "${sees[$case-$size]}" "$sheets/$case-$size.expected.tsv"
    done
done
for case in hidden red fraction merge; do
    for size in 3 100; do
        open_in_gnumeric "$sheets/$case-$size.gnumeric"
        copy_in "$window" "ctrl+Home ctrl+shift+End ctrl+c"
        paste_case "gnumeric $size x $size, ${described[$case]}" "${sees[$case-$size]}" \
            "$sheets/$case-$size.expected.tsv"
        stop_other "$gnumeric_pid"
    done
done

# One browser; each further page opens in it as a tab of its own.
for page in page wide-100 wide-200; do
    LANG=ru_RU.UTF-8 chromium --no-sandbox --user-data-dir="$work/chromium" --disable-gpu --no-first-run \
        --disable-background-networking --disable-component-update --disable-sync --window-size=800,600 \
        "file://$sheets/$page.html" >/dev/null 2>&1 &
    [[ $page == page ]] && others+=($!)
    window="$(xdotool search --sync --onlyvisible --name "^$page - " | head -n1)"
    sleep 3
    copy_in "$window" "ctrl+a ctrl+c"
    case "$page" in
    page) paste_case "chromium, a page's table, empty cells at row starts" \
        '_|2|3 / 4|_|6 / 7|8|_ / _|_|9 / 1⏎2|−4|1 234 / 1,5|_|5 (U+2212, a no-break space)' \
        '|2|3 / 4||6 / 7|8 / ||9 / 1⏎2|-4|1234 / 1,5||5' ;;
    *) paste_case "chromium ${page#wide-} x ${page#wide-}, empty cells at row starts" \
        "row r starts with (r - 1) mod 3 + 1 empty cells, then 1000r + c" "$sheets/$page.expected.tsv" ;;
    esac
done

echo
echo "A 1000 x 1000 paste into a new window: seconds from Ctrl+V until the window's copy of the"
echo "pasted grid is on the clipboard (it takes the keys only once the paste has landed); beside"
echo "them, the seconds the other program takes to hand over the form the window reads, and its text:"
# Seconds for xclip to fetch TARGET from the clipboard's owner.
handed_over() {
    local start
    start=$(date +%s.%N)
    xclip -selection clipboard -o -t "$1" >/dev/null
    python3 -c "import sys; print(f'{float(sys.argv[2]) - float(sys.argv[1]):.2f}')" "$start" "$(date +%s.%N)"
}
# Each measure from a fresh copy (COPY: a command that makes one), so that none is served from
# what an earlier one made.
timed_large() {
    local name="$1" format="$2" seconds got form text
    shift 2
    "$@"
    seconds="$(paste_into_window "$work/landed.tsv" 180)"
    got="$(python3 "$here/landed.py" "$work/landed.tsv" "$sheets/large.tsv")" || got="LANDED OTHERWISE: $got"
    "$@"
    form="$(handed_over "$format")"
    "$@"
    text="$(handed_over UTF8_STRING)"
    printf '%-10s %6s s (it hands over %s in %s s, its text in %s s): %s\n' "$name" "$seconds" \
        "${format%%;*}" "$form" "$text" "$got"
}
timed_large xclip UTF8_STRING xclip -selection clipboard -i "$sheets/large.tsv"
open_in_calc "$sheets/large.ods" 8
timed_large Calc 'application/x-openoffice-embed-source-xml;windows_formatname="Star Embed Source (XML)"' \
    copy_in "$window" "ctrl+Home ctrl+shift+End ctrl+c"
open_in_gnumeric "$sheets/large.gnumeric" 8
timed_large gnumeric application/x-gnumeric copy_in "$window" "ctrl+Home ctrl+shift+End ctrl+c"
