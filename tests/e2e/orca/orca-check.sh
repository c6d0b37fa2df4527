#!/usr/bin/env bash
# What a blind user hears: runs the Orca screen reader on the real window
# under a virtual X server and a window manager and does four jobs by keyboard
# alone, checking the sentences Orca sends to speech:
#   1. a refused cell: the box, where the cell is, and the cell again after the box;
#   2. a successful Расчет;
#   3. undo, twice; then F2 on the cell the second undo emptied;
#   4. files: two addends opened by typing their paths into the file dialog,
#      Расчет, the sum saved, a paste, and the stale sum heard on its cell.
# Each wait is for a sentence, with a deadline only for failing.
#   orca-check.sh PROGRAM [TRANSCRIPT]
# With RECORD_ONLY=1 nothing is checked: the transcript is written whatever is
# said (ORCA_DEADLINE=8 then shortens the waits for what is never said).
# KEEP_WORK=1 keeps the logs of Orca, speech-dispatcher and the program.
set -euo pipefail
program="$(realpath "$1")"
transcript="${2:-}"
here="$(cd "$(dirname "$0")" && pwd)"
deadline="${ORCA_DEADLINE:-30}"

work="$(mktemp -d)"
source "$here/../process-groups.sh"
finish() {
    end_groups
    [[ -n "${DBUS_SESSION_BUS_PID:-}" ]] && kill "$DBUS_SESSION_BUS_PID" 2>/dev/null || true
    [[ -n "$transcript" ]] && cp "$work/spoken.txt" "$transcript" 2>/dev/null || true
    [[ -n "${KEEP_WORK:-}" ]] && echo "kept $work" >&2 || rm -rf "$work"
}
trap finish EXIT

# A home, runtime folder and Russian locale of the check's own.
export HOME="$work/home" XDG_RUNTIME_DIR="$work/run" XDG_CONFIG_HOME="$work/home/.config"
mkdir -p "$XDG_CONFIG_HOME/speech-dispatcher/modules" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
cp "$here/speechd.conf" "$XDG_CONFIG_HOME/speech-dispatcher/"
sed "s|@SPOKEN@|$work/spoken.txt|" "$here/transcript.conf" >"$XDG_CONFIG_HOME/speech-dispatcher/modules/transcript.conf"
echo default_driver=null >"$HOME/.libao"
touch "$work/spoken.txt"
mkdir -p "$work/locale"
localedef -i ru_RU -f UTF-8 "$work/locale/ru_RU.UTF-8" 2>/dev/null || [[ -d "$work/locale/ru_RU.UTF-8" ]]
export LOCPATH="$work/locale" LANG=ru_RU.UTF-8 LANGUAGE=ru

# A free display number.
display=90
while [[ -e "/tmp/.X11-unix/X$display" || -e "/tmp/.X$display-lock" ]]; do display=$((display + 1)); done
export DISPLAY=":$display"
setsid Xvfb "$DISPLAY" -screen 0 1280x1024x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do [[ -e "/tmp/.X11-unix/X$display" ]] && break; sleep 0.1; done

dbus-daemon --session --fork --print-address=3 --print-pid=4 3>"$work/bus" 4>"$work/bus.pid"
DBUS_SESSION_BUS_ADDRESS="$(cat "$work/bus")"
DBUS_SESSION_BUS_PID="$(cat "$work/bus.pid")"
export DBUS_SESSION_BUS_ADDRESS
setsid /usr/libexec/at-spi-bus-launcher --launch-immediately --a11y=1 >"$work/atspi.log" 2>&1 &
pids+=($!)
setsid openbox >"$work/openbox.log" 2>&1 &
pids+=($!)
# In the foreground, so that its group is the one ended: as a daemon it would outlive the check.
setsid speech-dispatcher -s -t 0 >"$work/speechd.log" 2>&1 &
pids+=($!)
# Nothing is done to a window before the window manager manages windows: until
# it has said so on the root window, asking it to activate one fails.
wm_ready() { xprop -root _NET_SUPPORTED 2>/dev/null | grep -q _NET_ACTIVE_WINDOW; }
for _ in $(seq 300); do wm_ready && break; sleep 0.1; done
wm_ready || { echo "The window manager was not ready within 30 s:" >&2; cat "$work/openbox.log" >&2; exit 1; }

failed=0
# hear TEXT: waits until Orca has said TEXT since the last mark.
mark=0
hear() {
    local end=$((SECONDS + deadline))
    while ((SECONDS < end)); do
        if tail -n +"$((mark + 1))" "$work/spoken.txt" | grep -qF -- "$1"; then
            mark="$(grep -nF -- "$1" "$work/spoken.txt" | awk -F: -v after="$mark" '$1 > after {print $1; exit}')"
            return 0
        fi
        sleep 0.1
    done
    if [[ "${RECORD_ONLY:-0}" != 1 ]]; then
        echo "Orca did not say «$1» within ${deadline} s; since the last sentence checked it said:" >&2
        tail -n +"$((mark + 1))" "$work/spoken.txt" >&2
        failed=1
    fi
    return 0
}
# hear_all TEXT...: waits until Orca has said each TEXT since the last mark, in any order.
hear_all() {
    local start=$mark last=$mark text
    for text in "$@"; do
        mark=$start
        hear "$text"
        ((mark > last)) && last=$mark
    done
    mark=$last
}
section() { printf '== %s\n' "$1" >>"$work/spoken.txt"; mark="$(wc -l <"$work/spoken.txt")"; }
keys() { xdotool key --delay 80 "$@"; }
typed() { xdotool type --delay 80 -- "$1"; }

# Orca will not start while another Orca of the same user runs, such as
# another check's: it waits its turn. Once ready it greets the user.
start_orca() {
    local end=$((SECONDS + deadline)) pid
    while ((SECONDS < end)); do
        while pgrep -u "$(id -u)" -x orca >/dev/null && ((SECONDS < end)); do sleep 0.2; done
        setsid orca --debug-file="$work/orca.log" >"$work/orca.out" 2>&1 &
        pid=$!
        while [[ ! -s "$work/spoken.txt" ]] && kill -0 "$pid" 2>/dev/null && ((SECONDS < end)); do sleep 0.1; done
        if [[ -s "$work/spoken.txt" ]]; then
            pids+=("$pid")
            return 0
        fi
        kill -- "-$pid" 2>/dev/null
        wait "$pid" 2>/dev/null || true
    done
    echo "Orca did not start within ${deadline} s:" >&2
    cat "$work/orca.out" >&2
    exit 1
}
start_orca

section "The window opens"
QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_QPA_PLATFORM=xcb setsid "$program" >"$work/program.log" 2>&1 &
pids+=($!)
# As a user's click would.
window="$(xdotool search --sync --onlyvisible --name '^Form1$' | head -n 1)"
xdotool windowactivate --sync "$window" >/dev/null
hear "Первое слагаемое"

section "A refused cell: the second cell of the first matrix is left empty"
typed 5
keys Right Tab
typed 4
keys Right
typed 3
keys Tab Tab Tab
typed 2
keys Tab
typed 1
keys Tab Tab
# A key pressed while Orca speaks cuts it short: wait for the box's name first.
hear "Ввод чисел вручную"
keys space
hear "отмечено"
keys shift+Tab shift+Tab shift+Tab shift+Tab
hear "Расчет"
keys space
hear "'' is not a valid integer value."
hear "Первое слагаемое, строка 1, столбец 2, пустая ячейка"
keys Return
# The keyboard back in the grid, and where the refused cell is: only then does typing reach it.
hear_all "таблица с 1 строкой 2 столбца" "уведомление Первое слагаемое, строка 1, столбец 2, пустая ячейка"

section "A successful Расчет"
typed 6
keys ctrl+Return
hear "Сумма: 2 столбца, 1 строка"

section "Undo, twice"
keys ctrl+z
hear "Отменено: расчет"
keys ctrl+z
hear "Отменено: ввод"
keys F2
hear "уведомление пусто"
keys Escape

section "Files: two addends opened by typed paths, Расчет, the sum saved"
printf '1,2,3\r\n4,5,6\r\n' >"$work/a.csv"
printf '10,20,30\r\n40,50,60\r\n' >"$work/b.csv"
# The grid's own place first, as the window has the keyboard back; then what was done.
open_typed() {
    keys ctrl+o
    hear "Открыть матрицу: $1"
    typed "$2"
    keys Return
    hear_all "$1" "таблица с 2 строками 3 столбца"
    hear "$1: открыт файл $(basename "$2"), 3 столбца, 2 строки"
}
keys ctrl+Home
open_typed "Первое слагаемое" "$work/a.csv"
keys Tab
hear "Второе слагаемое"
open_typed "Второе слагаемое" "$work/b.csv"
keys ctrl+Return
hear "Сумма: 3 столбца, 2 строки"
keys Tab
hear "Сумма"
keys ctrl+shift+s
hear "Сохранить матрицу как: Сумма"
keys ctrl+a
typed "$work/sum.csv"
keys Return
hear "Сумма: сохранено в файл sum.csv"
if [[ "$(cat "$work/sum.csv" 2>/dev/null)" != $'11,22,33\r\n44,55,66\r' ]]; then
    echo "The saved sum is not the sum: $(od -c "$work/sum.csv" 2>&1 | head -n 3)" >&2
    failed=1
fi

section "A paste, and the stale sum heard on its cell as a row is read"
printf '7\t8\n' | setsid xclip -selection clipboard -quiet >/dev/null 2>&1 &
pids+=($!)
keys shift+Tab
hear "Второе слагаемое"
keys ctrl+Home
keys ctrl+v
hear "Второе слагаемое: вставлено, строка 1, столбцы 1–2"
keys Tab
hear "Сумма"
# Down and back up: Orca reads the whole row, each cell with its own mark.
keys Down
hear "66"
keys Up
hear "11, устарела"
hear "22, устарела"
hear "33"

exit "$failed"
