#!/usr/bin/env bash
# What gnumeric and LibreOffice make of a copy from the window: for each block,
# pasted into the window and copied from it, whether the X clipboard offers an
# HTML table beside the text, and where it does, whether each spreadsheet's own
# HTML import (ssconvert; LibreOffice's "HTML (StarCalc)" filter) reads the
# exact bytes offered back cell for cell. Then the other way, in a Russian
# locale: tables copied in chromium, a windowed Calc and gnumeric, pasted into
# the window, each cell as it lands there; and how long a 1000 x 1000 paste
# from each spreadsheet takes beside the same text from xclip. By hand; it
# installs all three.
#   scripts/spreadsheets.sh
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib.sh

ensure_packages "${BUILD_PACKAGES[@]}" xvfb xdotool xclip gnumeric libreoffice-calc libreoffice-gtk3 chromium \
    python3 python3-xlib locales
build OFF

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
cleanup() {
    set +e
    stop_app
    for pid in "${others[@]}"; do kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; done
    [[ -n $xvfb_pid ]] && kill "$xvfb_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

start_xvfb "$work" 1600x1024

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

# ---- Pasted into the window, in a Russian locale -------------------------------------------

mkdir -p "$work/locale"
localedef -i ru_RU -f UTF-8 "$work/locale/ru_RU.UTF-8" 2>/dev/null || [[ -d "$work/locale/ru_RU.UTF-8" ]]
export LOCPATH="$work/locale"

# Runs an X client call in Python: who owns the clipboard, and waiting for it to change hands.
clipboard_owner() {
    /usr/bin/python3 -c "from Xlib import display; d = display.Display()
owner = d.get_selection_owner(d.intern_atom('CLIPBOARD'))
print(getattr(owner, 'id', owner))"
}

# Presses Ctrl+V, Ctrl+A, Ctrl+C in the window: the copy waits behind the paste, so the
# clipboard changes hands once the paste is done. Prints the seconds that took.
timed_paste() {
    /usr/bin/python3 - <<'PY'
import subprocess, time
from Xlib import display
d = display.Display()
clipboard = d.intern_atom('CLIPBOARD')
def owner():
    window = d.get_selection_owner(clipboard)
    return getattr(window, 'id', window)
before = owner()
start = time.time()
subprocess.run(['xdotool', 'key', 'ctrl+v', 'ctrl+a', 'ctrl+c'], check=True)
while owner() == before and time.time() - start < 120:
    time.sleep(0.01)
print(f"{time.time() - start:.2f}")
PY
}

# Pastes the clipboard into the first grid of a new window; its cells (read back through
# its own copy) go to FILE, the seconds to standard output.
paste_into_window() {
    XDG_RUNTIME_DIR="$work" QT_QPA_PLATFORM=xcb LANG=ru_RU.UTF-8 build/app/matrix-sum 2>/dev/null &
    app_pid=$!
    local window
    window="$(xdotool search --sync --onlyvisible --name '^Form1$' | head -n1)"
    xdotool windowfocus --sync "$window"
    xdotool mousemove --window "$window" 25 40 click 1
    sleep 0.5
    timed_paste
    sleep 0.5
    xclip -selection clipboard -o | tr -d '\r' >"$1"
    stop_app
}

# Copies in a program's window with KEYS until it owns the clipboard (a spreadsheet
# busy with a large sheet may miss the first try).
copy_in() {
    local window="$1" keys="$2"
    for _ in 1 2 3 4; do
        xdotool windowfocus --sync "$window"
        sleep 0.3
        # shellcheck disable=SC2086
        xdotool key --delay 300 $keys
        sleep 3
        [[ $(clipboard_owner) != 0 ]] && return 0
    done
    echo "the copy in window $window never took the clipboard" >&2
    return 1
}

# Each cell as it landed, beside what was expected: rows of tab-separated cells, the
# grid's empty margin aside.
landed() {
    local name="$1" expected="$2"
    paste_into_window "$work/landed.tsv" >/dev/null
    local got
    got="$(python3 - "$work/landed.tsv" <<'PY'
import csv, sys
with open(sys.argv[1], newline='', encoding='utf-8') as f:
    rows = [row for row in csv.reader(f, delimiter='\t')]
rows = [row[:max((i + 1 for i, c in enumerate(row) if c != ''), default=0)] for row in rows]
while rows and not rows[-1]:
    rows.pop()
print(' / '.join('|'.join(cell.replace('\n', '⏎') for cell in row) for row in rows))
PY
)"
    if [[ "$got" == "$expected" ]]; then
        printf '%-44s as expected: %s\n' "$name" "$got"
    else
        printf '%-44s LANDED OTHERWISE: %s (expected %s)\n' "$name" "$got" "$expected"
    fi
}

echo
echo "Pasted into the window (what landed, row / row, cell | cell):"

# A page with empty cells, a line break in a cell, a minus sign, grouping and a fraction.
cat >"$work/page.html" <<'HTML'
<!DOCTYPE html><html><head><meta charset="utf-8"><title>table</title></head><body>
<table border="1"><tr><td></td><td>2</td><td>3</td></tr><tr><td>4</td><td></td><td>6</td></tr>
<tr><td>7</td><td>8</td><td></td></tr><tr><td></td><td></td><td>9</td></tr>
<tr><td>1<br>2</td><td>&minus;4</td><td>1&nbsp;234</td></tr><tr><td>1,5</td><td>&nbsp;</td><td>5</td></tr></table>
</body></html>
HTML
LANG=ru_RU.UTF-8 chromium --no-sandbox --user-data-dir="$work/chromium" --disable-gpu --no-first-run \
    --disable-background-networking --disable-component-update --disable-sync --window-size=800,600 \
    "file://$work/page.html" >/dev/null 2>&1 &
others+=($!)
chromium_window="$(xdotool search --sync --onlyvisible --class chromium | head -n1)"
sleep 3
copy_in "$chromium_window" "ctrl+a ctrl+c"
landed "chromium: a page's table" '|2|3 / 4||6 / 7|8 / ||9 / 1⏎2|-4|1234 / 1,5||5'

# A sheet as a Russian-locale spreadsheet shows it: fractions with a decimal comma,
# 2.5 shown rounded as 3, -1234 grouped, an empty cell and a text.
cat >"$work/sheet.fods" <<'FODS'
<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" xmlns:number="urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0"
 office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.spreadsheet">
 <office:automatic-styles>
  <number:number-style style:name="N0"><number:number number:decimal-places="0" number:min-integer-digits="1"/></number:number-style>
  <number:number-style style:name="NG"><number:number number:decimal-places="0" number:min-integer-digits="1" number:grouping="true"/></number:number-style>
  <style:style style:name="whole" style:family="table-cell" style:data-style-name="N0"/>
  <style:style style:name="grouped" style:family="table-cell" style:data-style-name="NG"/>
 </office:automatic-styles>
 <office:body><office:spreadsheet><table:table table:name="Лист1">
  <table:table-row><table:table-cell office:value-type="float" office:value="1.5"/>
   <table:table-cell table:style-name="whole" office:value-type="float" office:value="2.5"/>
   <table:table-cell table:style-name="grouped" office:value-type="float" office:value="-1234"/></table:table-row>
  <table:table-row><table:table-cell office:value-type="float" office:value="2"/><table:table-cell/>
   <table:table-cell office:value-type="float" office:value="7"/></table:table-row>
  <table:table-row><table:table-cell office:value-type="float" office:value="3.25"/>
   <table:table-cell office:value-type="string"><text:p>abc</text:p></table:table-cell>
   <table:table-cell office:value-type="float" office:value="-5"/></table:table-row>
 </table:table></office:spreadsheet></office:body>
</office:document>
FODS
# The 1000 x 1000 block, as a sheet of each spreadsheet's own.
python3 -c "
import random
random.seed(7)
print('\n'.join(','.join(str(random.randint(-999999, 999999)) for _ in range(1000)) for _ in range(1000)))" >"$work/large.csv"
tr ',' '\t' <"$work/large.csv" >"$work/large.tsv"
soffice --headless -env:UserInstallation="file://$work/lo-convert" --convert-to ods --outdir "$work" \
    "$work/sheet.fods" "$work/large.csv" >/dev/null 2>&1
ssconvert "$work/sheet.ods" "$work/sheet.gnumeric" >/dev/null 2>&1
ssconvert "$work/large.csv" "$work/large.gnumeric" >/dev/null 2>&1

# 80 x 80 cells, whose table (past 256 KiB) GTK programs hand over in pieces; the
# first, 2.5 shown rounded as 3, tells whether the table was read whole.
python3 - "$work/medium.fods" "$work/medium-true.tsv" "$work/medium-shown.tsv" <<'PY'
import random, sys
random.seed(11)
values = [[random.randint(-999999, 999999) for _ in range(80)] for _ in range(80)]
cell = '<table:table-cell office:value-type="float" office:value="{}"/>'
rows = [''.join(cell.format(v) for v in row) for row in values]
rows[0] = ('<table:table-cell table:style-name="whole" office:value-type="float" office:value="2.5"/>'
           + ''.join(cell.format(v) for v in values[0][1:]))
head = """<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"
 xmlns:number="urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0"
 office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.spreadsheet">
 <office:automatic-styles>
  <number:number-style style:name="N0"><number:number number:decimal-places="0" number:min-integer-digits="1"/></number:number-style>
  <style:style style:name="whole" style:family="table-cell" style:data-style-name="N0"/>
 </office:automatic-styles>
 <office:body><office:spreadsheet><table:table table:name="Лист1">
"""
with open(sys.argv[1], 'w', encoding='utf-8') as f:
    f.write(head + ''.join(f'<table:table-row>{r}</table:table-row>\n' for r in rows)
            + '</table:table></office:spreadsheet></office:body>\n</office:document>\n')
for path, first in ((sys.argv[2], '2,5'), (sys.argv[3], '3')):
    with open(path, 'w', encoding='utf-8') as f:
        for i, row in enumerate(values):
            f.write('\t'.join([first] + [str(v) for v in row[1:]] if i == 0 else [str(v) for v in row]) + '\n')
PY
soffice --headless -env:UserInstallation="file://$work/lo-convert" --convert-to ods --outdir "$work" \
    "$work/medium.fods" >/dev/null 2>&1
ssconvert "$work/medium.ods" "$work/medium.gnumeric" >/dev/null 2>&1
# Copies a whole sheet in WINDOW, pastes it into a new window and tells whether its
# cells are those in FILE, and how much HTML the sheet offered beside its text.
landed_as() {
    local window="$1" name="$2" expected="$3"
    copy_in "$window" "ctrl+Home ctrl+shift+End ctrl+c"
    echo "    (${name%%:*} offers $(xclip -selection clipboard -o -t text/html | wc -c) bytes of HTML for them)"
    paste_into_window "$work/landed.tsv" >/dev/null
    if same_cells "$work/landed.tsv" "$expected" $'\t'; then
        printf '%-44s as expected: cell for cell, the first %s\n' "$name" "$(head -n1 "$work/landed.tsv" | cut -f1)"
    else
        printf '%-44s LANDED OTHERWISE: the first cells %s\n' "$name" "$(head -c 30 "$work/landed.tsv")"
    fi
}

sheet='1,5|2,5|-1234 / 2||7 / 3,25|abc|-5'
LANG=ru_RU.UTF-8 soffice --calc --norestore --nologo -env:UserInstallation="file://$work/lo" "$work/sheet.ods" \
    >/dev/null 2>&1 &
others+=($!)
calc_window="$(xdotool search --sync --onlyvisible --name 'sheet.ods' | head -n1)"
sleep 3
copy_in "$calc_window" "ctrl+Home ctrl+shift+End ctrl+c"
landed "Calc: 2.5 shown as 3, fractions, grouping" "$sheet"
copy_in "$calc_window" "ctrl+Home shift+Down shift+Down ctrl+c"
landed "Calc: a column of fractions and an integer" '1,5 / 2 / 3,25'
LANG=ru_RU.UTF-8 soffice --calc --norestore --nologo -env:UserInstallation="file://$work/lo" "$work/medium.ods" \
    >/dev/null 2>&1 &
medium_calc="$(xdotool search --sync --onlyvisible --name 'medium.ods' | head -n1)"
sleep 3
landed_as "$medium_calc" "Calc: 80 x 80, its table in pieces" "$work/medium-true.tsv"

LANG=ru_RU.UTF-8 gnumeric --no-splash "$work/sheet.gnumeric" >/dev/null 2>&1 &
others+=($!)
gnumeric_window="$(xdotool search --sync --onlyvisible --name 'sheet.gnumeric' | head -n1)"
sleep 3
copy_in "$gnumeric_window" "ctrl+Home shift+Right shift+Right shift+Down shift+Down ctrl+c"
# gnumeric's HTML holds no value beside the shown one: 2.5 shown as 3 lands as the 3 it shows.
landed "gnumeric: minus signs, grouping, fractions" '1,5|3|-1234 / 2||7 / 3,25|abc|-5'
LANG=ru_RU.UTF-8 gnumeric --no-splash "$work/medium.gnumeric" >/dev/null 2>&1 &
others+=($!)
medium_gnumeric="$(xdotool search --sync --onlyvisible --name 'medium.gnumeric' | head -n1)"
sleep 3
landed_as "$medium_gnumeric" "gnumeric: 80 x 80, its table in pieces" "$work/medium-shown.tsv"

echo
echo "A 1000 x 1000 paste into a new window (seconds until its copy of it all is on the clipboard;"
echo "beside it, the seconds the other program takes to hand its text to xclip alone):"
timed_large() {
    local name="$1"
    local start handed seconds
    start=$(date +%s.%N)
    xclip -selection clipboard -o -t UTF8_STRING >/dev/null
    handed=$(python3 -c "import sys; print(f'{float(sys.argv[2]) - float(sys.argv[1]):.2f}')" "$start" "$(date +%s.%N)")
    seconds="$(paste_into_window "$work/landed.tsv")"
    if cmp -s <(tr -d '\r' <"$work/large.tsv") "$work/landed.tsv"; then
        printf '%-12s %6s s (its text alone %s s), cell for cell\n' "$name" "$seconds" "$handed"
    else
        printf '%-12s %6s s (its text alone %s s), NOT THE SAME CELLS\n' "$name" "$seconds" "$handed"
    fi
}
xclip -selection clipboard -i "$work/large.tsv"
timed_large "xclip"
LANG=ru_RU.UTF-8 soffice --calc --norestore --nologo -env:UserInstallation="file://$work/lo" "$work/large.ods" \
    >/dev/null 2>&1 &
large_calc="$(xdotool search --sync --onlyvisible --name 'large.ods' | head -n1)"
sleep 5
copy_in "$large_calc" "ctrl+Home ctrl+shift+End ctrl+c"
timed_large "Calc"
LANG=ru_RU.UTF-8 gnumeric --no-splash "$work/large.gnumeric" >/dev/null 2>&1 &
others+=($!)
large_gnumeric="$(xdotool search --sync --onlyvisible --name 'large.gnumeric' | head -n1)"
sleep 5
copy_in "$large_gnumeric" "ctrl+Home ctrl+shift+End ctrl+c"
timed_large "gnumeric"
