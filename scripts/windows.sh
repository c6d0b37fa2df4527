#!/usr/bin/env bash
# Builds the program for 64-bit Windows on Debian 12, tests it under Wine, photographs
# its window and packs it:
#   scripts/windows.sh              everything; builds Qt and libxml2 first if not cached
#   scripts/windows.sh --if-cached  the same, but only when they are cached (as CI runs it)
# Debian has no Qt for Windows, so Qt 6.4.2 (the version of Debian's own Qt, whose host
# tools the cross-build uses) and libxml2 are cross-built once from Debian's sources
# into WINDOWS_SDK (about an hour of two cores), and kept there for later runs. Where
# that folder is missing, a prebuilt copy of it in WINDOWS_SDK_CACHE (by default
# ../shared/cache beside the checkout or the one it was cloned from) is unpacked
# instead, once its checksum holds and it was built by this script's own recipe:
# the same two source versions, the same options. zlib and libzip, small, are
# cross-built after it into a prefix of their own (WINDOWS_ZIP_SDK, by default
# WINDOWS_SDK-zip) wherever that is missing, as in CI.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib.sh

WINDOWS_SDK="${WINDOWS_SDK:-/var/cache/matrix-sum/windows-sdk}"
toolchain="$PWD/cmake/mingw-w64-x86_64.cmake"
# A prefix counts as built only once this holds the recipe it was built by, so an
# interrupted build starts over, and so does one from another recipe.
sdk_stamp="$WINDOWS_SDK/.complete"
# The prebuilt copy beside the checkout, or beside the checkout this one was cloned
# from when that is a folder here (as CI's fresh clone is).
if [[ -z ${WINDOWS_SDK_CACHE:-} ]]; then
    WINDOWS_SDK_CACHE="$PWD/../shared/cache"
    origin="$(git config --get remote.origin.url 2>/dev/null || true)"
    [[ ! -d $WINDOWS_SDK_CACHE && -d $origin ]] && WINDOWS_SDK_CACHE="$(cd "$origin" && pwd)/../shared/cache"
fi
sdk_cache="windows-sdk-qt6.4.2-libxml2-2.9.14-mingw64.tar.xz"
# The recipe that file was built by, as its README tells it.
sdk_cache_recipe="$PWD/dist/windows/sdk-cache.recipe"

# Only what the program and its tests use. Debian's Qt source lacks the tablet library
# (wintab), and the platform plugin's software-GL check needs OpenGL, so both go too.
# Direct2D stays: Qt builds its DirectWrite font database only along with it.
qt_options=(-DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF
    -DFEATURE_sql=OFF -DFEATURE_network=OFF -DFEATURE_dbus=OFF -DFEATURE_printsupport=OFF
    -DFEATURE_concurrent=OFF -DFEATURE_xml=OFF -DFEATURE_opengl=OFF -DFEATURE_dynamicgl=OFF
    -DFEATURE_tabletevent=OFF)
# libxml2 reads pasted HTML; its text encodings are its own, so no iconv.
libxml2_options=(-DLIBXML2_WITH_ICONV=OFF -DLIBXML2_WITH_LZMA=OFF -DLIBXML2_WITH_ZLIB=OFF -DLIBXML2_WITH_ICU=OFF
    -DLIBXML2_WITH_PYTHON=OFF -DLIBXML2_WITH_PROGRAMS=OFF -DLIBXML2_WITH_TESTS=OFF
    -DLIBXML2_WITH_HTTP=OFF -DLIBXML2_WITH_FTP=OFF)

# libzip opens the zipped package a spreadsheet puts on the clipboard: deflate alone,
# through zlib (not Qt's, which is QtCore's own), so no other compression and no
# encryption. The two are a prefix of their own beside Qt's, cross-built in seconds
# each time that prefix is missing, so that Qt's recipe, and with it its prebuilt
# copy, stays as it is.
ZIP_SDK="${WINDOWS_ZIP_SDK:-$WINDOWS_SDK-zip}"
zip_stamp="$ZIP_SDK/.complete"
zlib_options=(-DSKIP_INSTALL_FILES=ON)
libzip_options=(-DBUILD_SHARED_LIBS=ON -DENABLE_BZIP2=OFF -DENABLE_LZMA=OFF
    -DENABLE_COMMONCRYPTO=OFF -DENABLE_GNUTLS=OFF -DENABLE_MBEDTLS=OFF -DENABLE_OPENSSL=OFF
    -DENABLE_WINDOWS_CRYPTO=OFF -DBUILD_TOOLS=OFF -DBUILD_REGRESS=OFF -DBUILD_EXAMPLES=OFF -DBUILD_DOC=OFF)

# Debian's source entries, once, so that its source packages can be asked about and fetched.
source_entries() {
    local entries=/etc/apt/sources.list.d/matrix-sum-deb-src
    if [[ ! -e $entries.sources && ! -e $entries.list ]]; then
        # Debian's own entries, for sources too: Debian 12's images write them in
        # deb822 form, debootstrap and older installs one to a line.
        if [[ -e /etc/apt/sources.list.d/debian.sources ]]; then
            sed 's/^Types: deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources >"$entries.sources"
        else
            sed -n 's/^deb /deb-src /p' /etc/apt/sources.list >"$entries.list"
        fi
        apt-get update -qq
    fi
}

# The version of Debian's source package $1 that apt-get source fetches: the newest.
source_version() {
    apt-cache showsrc --only-source "$1" 2>/dev/null | sed -n 's/^Version: //p' | sort -V | tail -n 1
}

# What the prefix is built from: the two source versions, the compiler and every option.
recipe() {
    source_entries
    printf 'qt6-base %s\nlibxml2 %s\ncompiler %s\nqt %s\nlibxml2 %s\n' \
        "$(source_version qt6-base)" "$(source_version libxml2)" x86_64-w64-mingw32-g++-posix \
        "${qt_options[*]}" "${libxml2_options[*]}"
}

# What the zip prefix is built from, as recipe() says it for Qt's.
zip_recipe() {
    source_entries
    printf 'zlib %s\nlibzip %s\ncompiler %s\nzlib %s\nlibzip %s\n' \
        "$(source_version zlib)" "$(source_version libzip)" x86_64-w64-mingw32-g++-posix \
        "${zlib_options[*]}" "${libzip_options[*]}"
}

# Unpacks the prebuilt prefix where it is there, sound and built by this recipe; says why not otherwise.
unpack_cached_sdk() {
    local file="$WINDOWS_SDK_CACHE/$sdk_cache"
    [[ -e $file ]] || { echo "no prebuilt Qt at $file"; return 1; }
    (cd "$WINDOWS_SDK_CACHE" && grep -F " $sdk_cache" SHA256SUMS | sha256sum --check --quiet --status) \
        || { echo "$file does not match its checksum in $WINDOWS_SDK_CACHE/SHA256SUMS"; return 1; }
    [[ $(recipe) == "$(cat "$sdk_cache_recipe")" ]] \
        || { echo "$file was built by another recipe than this script's ($sdk_cache_recipe)"; return 1; }
    ensure_packages xz-utils >&2
    rm -rf "$WINDOWS_SDK"
    mkdir -p "$(dirname "$WINDOWS_SDK")"
    local unpacked
    unpacked="$(mktemp -d "$(dirname "$WINDOWS_SDK")/unpack.XXXXXX")"
    tar -xJf "$file" -C "$unpacked"
    recipe >"$unpacked/windows-sdk/.complete"
    mv "$unpacked/windows-sdk" "$WINDOWS_SDK"
    rmdir "$unpacked"
    echo "Unpacked the prebuilt Qt and libxml2 from $file"
}

if [[ ! -e $sdk_stamp || $(cat "$sdk_stamp") != "$(recipe)" ]]; then
    if ! why="$(unpack_cached_sdk)"; then
        if [[ ${1:-} == --if-cached ]]; then
            echo "Skipped the Windows build: no cross-built Qt of this recipe in $WINDOWS_SDK, and $why (scripts/windows.sh builds it once, in about an hour)."
            exit 0
        fi
        echo "Not from the cache: $why"
    else
        echo "$why"
    fi
fi

# To cross-build: MinGW-w64 with POSIX threads; Debian's source packages need dpkg-dev to
# unpack. To try the result: Wine on a virtual X server. To pack it: NSIS and zip.
ensure_packages "${BUILD_PACKAGES[@]}" g++-mingw-w64-x86-64-posix dpkg-dev wine64 xvfb xdotool xclip imagemagick python3 \
    fonts-dejavu-core nsis zip openbox

# Unpacks Debian's source package $1 into the current folder.
debian_source() {
    source_entries
    apt-get source -qq "$1" >/dev/null
}

build_sdk() {
    local work
    work="$(mktemp -d)"
    # apt's own user fetches the sources into it.
    chmod 755 "$work"
    rm -rf "$WINDOWS_SDK"
    mkdir -p "$WINDOWS_SDK"
    (
        cd "$work"
        debian_source qt6-base
        debian_source libxml2
    )
    cmake -S "$work"/qt6-base-*/ -B "$work/qt" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
        -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$WINDOWS_SDK" \
        -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
        "${qt_options[@]}" >"$work/qt-configure.log"
    cmake --build "$work/qt"
    cmake --install "$work/qt" >/dev/null
    cmake -S "$work"/libxml2-*/ -B "$work/libxml2" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
        -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$WINDOWS_SDK" \
        "${libxml2_options[@]}" >"$work/libxml2-configure.log"
    cmake --build "$work/libxml2"
    cmake --install "$work/libxml2" >/dev/null
    rm -rf "$work"
    recipe >"$sdk_stamp"
}

if [[ ! -e $sdk_stamp || $(cat "$sdk_stamp") != "$(recipe)" ]]; then
    echo "== Cross-building Qt and libxml2 into $WINDOWS_SDK"
    start=$SECONDS
    build_sdk
    echo "Qt and libxml2 took $((SECONDS - start)) s"
fi

# Runs a build step with its output kept in $1, and shown only when it fails.
logged() {
    local log="$1"
    shift
    "$@" >"$log" 2>&1 || { tail -n 40 "$log"; return 1; }
}

build_zip_sdk() {
    local work
    work="$(mktemp -d)"
    chmod 755 "$work"
    rm -rf "$ZIP_SDK"
    mkdir -p "$ZIP_SDK"
    (
        cd "$work"
        debian_source zlib
        debian_source libzip
    )
    local zlib_source=("$work"/zlib-*/)
    install -D -m 644 dist/windows/zlib1.rc "${zlib_source[0]}win32/zlib1.rc"
    logged "$work/zlib.log" cmake -S "${zlib_source[0]}" -B "$work/zlib" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
        -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$ZIP_SDK" "${zlib_options[@]}"
    logged "$work/zlib.log" cmake --build "$work/zlib"
    logged "$work/zlib.log" cmake --install "$work/zlib"
    logged "$work/libzip.log" cmake -S "$work"/libzip-*/ -B "$work/libzip" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
        -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$ZIP_SDK" -DCMAKE_PREFIX_PATH="$ZIP_SDK" \
        "${libzip_options[@]}"
    logged "$work/libzip.log" cmake --build "$work/libzip"
    logged "$work/libzip.log" cmake --install "$work/libzip"
    rm -rf "$work"
    zip_recipe >"$zip_stamp"
}

if [[ ! -e $zip_stamp || $(cat "$zip_stamp") != "$(zip_recipe)" ]]; then
    echo "== Cross-building zlib and libzip into $ZIP_SDK"
    start=$SECONDS
    build_zip_sdk
    echo "zlib and libzip took $((SECONDS - start)) s"
fi

echo "== The program and its tests, cross-built"
start=$SECONDS
cmake -S . -B build-windows -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_PREFIX_PATH="$WINDOWS_SDK;$ZIP_SDK" -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    -DCMAKE_CROSSCOMPILING_EMULATOR=wine >/dev/null
cmake --build build-windows
echo "The program and its tests took $((SECONDS - start)) s"

# Wine in a prefix of the build's own, its messages off, on a virtual X server of its own.
work="$(mktemp -d)"
xvfb_pid=""
wm_pid=""
cleanup() {
    set +e
    # Gone before this script is: what runs it may unmount the folders Wine had open.
    wineserver -k 2>/dev/null
    wineserver -w 2>/dev/null
    [[ -n $wm_pid ]] && kill "$wm_pid" 2>/dev/null && wait "$wm_pid" 2>/dev/null
    [[ -n $xvfb_pid ]] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
export WINEPREFIX="$PWD/build-windows/wine" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
# Wine names a Windows program's files on Linux in the locale's character set: in
# a root with no locale set (POSIX, ASCII alone) a file named in Cyrillic cannot be made.
[[ $(locale charmap 2>/dev/null) == UTF-8 ]] || export LC_ALL=C.UTF-8
start_xvfb "$work" 1280x1024
wineboot --init >/dev/null 2>&1

# The first visible window whose title matches $1, within $2 seconds. Polled: one
# search fails outright when a window of Wine's goes away while it looks.
find_window() {
    local found
    for _ in $(seq $(($2 * 5))); do
        found="$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1)" || true
        [[ -n $found ]] && { echo "$found"; return 0; }
        sleep 0.2
    done
    return 1
}

echo "== The tests under Wine"
# The tests find the DLLs where they were built: Qt's, libxml2's, libzip's, zlib's and MinGW's runtime.
# Qt's own Russian texts come from Qt's translations, not from qtbase's source: they
# go beside the cross-built Qt, where the tests' Qt looks for them.
install -D -m 644 /usr/share/qt6/translations/qtbase_ru.qm "$WINDOWS_SDK/translations/qtbase_ru.qm"
# Qt's offscreen platform on Windows reads the fonts of one folder: the face the
# window is drawn in on Linux, and Qt's fallback. Wine hands a program Qt's
# variables only as WINEQT_... (the tests' own are set so).
fonts="$PWD/build-windows/fonts"
mkdir -p "$fonts"
cp /usr/share/fonts/truetype/liberation2/LiberationSans-*.ttf /usr/share/fonts/truetype/dejavu/DejaVuSans*.ttf "$fonts/"
runtime_dirs=("$WINDOWS_SDK/bin" "$ZIP_SDK/bin" /usr/lib/gcc/x86_64-w64-mingw32/*-posix /usr/x86_64-w64-mingw32/lib)
WINEPATH="$(for dir in "${runtime_dirs[@]}"; do printf 'Z:%s;' "${dir//\//\\}"; done)" \
WINEQT_QPA_FONTDIR="Z:${fonts//\//\\}" \
    ctest --test-dir build-windows --output-on-failure -j "$(nproc)"

echo "== Installed as Windows users get it"
# What the tests' file dialogs left in Qt's registry key goes, so that what the
# program leaves there shows.
wine reg delete 'HKCU\Software\QtProject' /f >/dev/null 2>&1 || true
rm -rf build-windows/install
cmake --install build-windows --prefix build-windows/install --strip >/dev/null
# Started from its own folder alone, as after an install: every DLL it needs must be there.
(cd build-windows/install && exec wine matrix-sum.exe) >"$work/program.log" 2>&1 &
window="$(find_window '^Form1$' 60)" \
    || { cat "$work/program.log"; echo "The installed program showed no window under Wine"; exit 1; }
mkdir -p build-windows/artifacts
# A typical calculation, as scripts/screenshot.sh does on Linux: 3 columns, 2 rows, random fill, Расчет.
xdotool windowfocus --sync "$window"
for step in "40 250 3" "40 290 2"; do
    read -r x y text <<<"$step"
    xdotool mousemove --window "$window" "$x" "$y" click 1
    xdotool type "$text"
done
xdotool mousemove --window "$window" 343 248 click 1
xdotool mousemove --window "$window" 524 112 click 1
sleep 1
import -window "$window" build-windows/artifacts/window.png
# A sum gone stale (its first addend typed over), selected, while the keyboard is in a
# count field: Windows' look draws such a selection nearly white; the sum's pale ink
# must stand out against it (3 : 1, WCAG's for what a user must make out).
xdotool mousemove --window "$window" 48 45 click 1
xdotool type 77
xdotool key Return
xdotool mousemove --window "$window" 600 45 click 1
xdotool mousemove --window "$window" 40 250 click 1
sleep 1
import -window "$window" build-windows/artifacts/stale-selected.png
convert build-windows/artifacts/stale-selected.png -crop 52x14+574+38 +repage txt:- | python3 -c '
import re, sys
def luminance(c):
    c = [v / 255 for v in c]
    c = [v / 12.92 if v <= 0.04045 else ((v + 0.055) / 1.055) ** 2.4 for v in c]
    return 0.2126 * c[0] + 0.7152 * c[1] + 0.0722 * c[2]
pixels = [tuple(int(v) for v in m.groups()) for m in re.finditer(r"\((\d+),(\d+),(\d+)", sys.stdin.read())]
background = luminance(pixels[0])
ratio = max((max(luminance(p), background) + 0.05) / (min(luminance(p), background) + 0.05) for p in pixels)
print(f"A stale sum, selected, the keyboard elsewhere: its ink {ratio:.2f} : 1 against its cell")
sys.exit(0 if ratio >= 3 else 1)' || { echo "The stale selected sum is not readable"; exit 1; }

echo "== A spreadsheet's CSV through Windows' own dialogs"
# Opened into the first grid and saved again by typing paths into the Explorer-style
# dialogs, as a user does; the cells are read back through the clipboard, and the
# saved bytes must be the file's own, CRLF line ends included.
printf -- '-149952,0\r\n7,2147483647\r\n' >"$work/spreadsheet.csv"
windows_path() { local path="${1//\//\\}"; printf 'Z:%s' "$path"; }
# Types into whichever Wine window has the title, once it is up.
answer_dialog() {
    local dialog
    dialog="$(find_window "$1" 30)" \
        || { echo "No dialog «$1» came up"; exit 1; }
    xdotool windowfocus --sync "$dialog"
    # Whatever the name field offers goes: End, then Shift+Home selects it.
    xdotool key End shift+Home
    xdotool type --delay 20 "$2"
    xdotool key Return
    for _ in $(seq 100); do xdotool search --onlyvisible --name "$1" >/dev/null 2>&1 || return 0; sleep 0.1; done
    echo "The dialog «$1» did not close"; exit 1
}
# The first Save starts where a user keeps documents, the grid's name offered as a
# name alone, which Windows' dialog takes (it refuses one written with '/').
xdotool mousemove --window "$window" 40 45 click 1
xdotool key ctrl+shift+s
dialog="$(find_window '^Сохранить матрицу как' 30)" || { echo "No Save dialog came up"; exit 1; }
xdotool windowfocus --sync "$dialog"
sleep 1
import -window "$dialog" build-windows/artifacts/save-dialog.png
xdotool key End shift+Home ctrl+c
sleep 0.5
offered="$(xclip -selection clipboard -o)"
echo "The first Save offers «$offered»"
[[ $offered == 'Первое слагаемое.csv' ]] || { echo "The Save dialog offers «$offered»"; exit 1; }
# A bare name typed there is saved in the folder the dialog opened in.
xdotool key End shift+Home
xdotool type --delay 20 probe.csv
xdotool key Return
for _ in $(seq 50); do xdotool search --onlyvisible --name '^Сохранить матрицу как' >/dev/null 2>&1 || break; sleep 0.1; done
sleep 1
probe="$(find -L "$WINEPREFIX/drive_c/users" -maxdepth 3 -name probe.csv 2>/dev/null | head -n 1)"
[[ $probe == */Documents/probe.csv ]] || { echo "The first Save went to ${probe:-no file}, not to Documents"; exit 1; }
echo "The first Save went to ${probe#"$WINEPREFIX/"}"
rm -f "$probe"
xdotool mousemove --window "$window" 40 45 click 1
xdotool key ctrl+o
answer_dialog '^Открыть матрицу' "$(windows_path "$work/spreadsheet.csv")"
sleep 1
xdotool windowfocus --sync "$window"
xdotool key ctrl+a ctrl+c
sleep 1
copied="$(xclip -selection clipboard -o)"
[[ $copied == $'-149952\t0\n7\t2147483647' ]] \
    || { printf 'The opened file reads as %q\n' "$copied"; exit 1; }
xdotool key ctrl+shift+s
answer_dialog '^Сохранить матрицу как' "$(windows_path "$work/saved.csv")"
for _ in $(seq 50); do [[ -s "$work/saved.csv" ]] && break; sleep 0.1; done
cmp "$work/spreadsheet.csv" "$work/saved.csv" || { echo "The saved file differs from the one opened"; exit 1; }
echo "Opened and saved through the dialogs: $(od -c "$work/saved.csv" | head -n 2 | tr -s ' ' | tr '\n' ' ')"
xdotool key --window "$window" alt+F4
wineserver -w

echo "== The keyboard after a file dialog, under a window manager"
# A window manager hands the keyboard back when a dialog closes, and only then:
# what is typed next must land in the grid, with no click in between.
openbox >/dev/null 2>&1 &
wm_pid=$!
(cd build-windows/install && exec wine matrix-sum.exe) >"$work/program-wm.log" 2>&1 &
window="$(find_window '^Form1$' 60)" \
    || { cat "$work/program-wm.log"; echo "The program showed no window under openbox"; exit 1; }
sleep 1
xdotool mousemove --window "$window" 48 45 click 1
xdotool key ctrl+o
answer_dialog '^Открыть матрицу' "$(windows_path "$work/spreadsheet.csv")"
sleep 1
xdotool type 9
xdotool key Return ctrl+a ctrl+c
sleep 1
copied="$(xclip -selection clipboard -o 2>/dev/null)" || copied=""
[[ $copied == $'9\t0\n7\t2147483647' ]] \
    || { printf 'After the dialog, typing 9 left the grid reading %q\n' "$copied"; exit 1; }
echo "Typed right after the Open dialog: the first cell reads 9"
# The keyboard is the window's: the window manager closes what has it.
xdotool key alt+F4
wineserver -w
kill "$wm_pid" && wait "$wm_pid" 2>/dev/null
wm_pid=""

echo "== On a Windows desktop: the title bar and the taskbar"
# Wine's own desktop with its shell, which draws title bars and a taskbar, each
# with the window's icon. Only a photograph: nothing here is checked by machine.
(cd build-windows/install && exec wine explorer /desktop=shell,1120x900 matrix-sum.exe) >"$work/desktop.log" 2>&1 &
desktop="$(find_window 'Wine desktop' 60)" \
    || { cat "$work/desktop.log"; echo "Wine's desktop did not come up"; exit 1; }
sleep 8
import -window "$desktop" build-windows/artifacts/desktop.png
wineserver -k

echo "== Packed: a zip and an installer"
rm -rf build-windows/packages
(cd build-windows && cpack -B packages >/dev/null)
ls -l build-windows/packages/*.zip build-windows/packages/*.exe
# The program at the top of the zip's one folder, as a user unpacking it looks for it.
python3 -c 'import sys, zipfile; names = zipfile.ZipFile(sys.argv[1]).namelist(); sys.exit(0 if any(n.count("/") == 1 and n.endswith("/matrix-sum.exe") for n in names) else 1)' \
    build-windows/packages/matrix-sum-*-win64.zip || { echo "The zip has no matrix-sum.exe at its top"; exit 1; }

echo "== The installer installs and uninstalls under Wine"
installer="$(realpath build-windows/packages/matrix-sum-*-win64.exe)"
wine "$installer" /S
installed="$WINEPREFIX/drive_c/Program Files/Matrix Sum"
[[ -f "$installed/matrix-sum.exe" && -f "$installed/platforms/qwindows.dll" ]] \
    || { echo "The installer did not install the program"; exit 1; }
for entry in 'Сумма матриц.lnk' 'Удалить.lnk'; do
    find "$WINEPREFIX/drive_c" -path '*Start Menu*' -name "$entry" | grep -q . \
        || { echo "The installer made no Start-menu entry $entry"; exit 1; }
done
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Matrix Sum'
size="$(wine reg query "$uninstall_key" /v EstimatedSize 2>/dev/null | tr -d '\r' | awk '/EstimatedSize/ {print $3}')"
[[ -n $size ]] && ((size > 10000)) || { echo "Settings → Apps would show no size (EstimatedSize: ${size:-none})"; exit 1; }
echo "Settings → Apps shows $((size / 1024)) MB"
# Run again over the installed program, the installer asks first; cancelled here.
wine "$installer" >"$work/reinstall.log" 2>&1 &
reinstall_pid=$!
asked="$(find_window 'Сумма матриц' 30)" || { cat "$work/reinstall.log"; echo "A second install asked nothing"; exit 1; }
sleep 1
import -window "$asked" build-windows/artifacts/already-installed.png
xdotool windowfocus --sync "$asked"
xdotool key Escape
wait "$reinstall_pid" || true
wine "$installed/Uninstall.exe" /S
# The uninstaller goes on from a copy of itself after its first process has ended.
for _ in $(seq 100); do [[ -e "$installed/matrix-sum.exe" ]] || break; sleep 0.3; done
[[ ! -e "$installed/matrix-sum.exe" ]] || { echo "The uninstaller left the program behind"; exit 1; }
if find "$WINEPREFIX/drive_c" -path '*Start Menu*' \( -name 'Сумма матриц*' -o -name 'Удалить.lnk' \) | grep .; then
    echo "The uninstaller left its Start-menu entries behind"
    exit 1
fi
# Nor its keys in the registry (the vendor's, that CPack's uninstaller leaves, included).
# Qt's dialogs wrote their history into Qt's own key, which the program takes away as it ends.
if wine reg query 'HKCU\Software\QtProject' >/dev/null 2>&1; then
    wine reg query 'HKCU\Software\QtProject' /s
    echo "The program left Qt's settings in the registry"
    exit 1
fi
for key in 'HKLM\Software\matrix-sum developers' 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Matrix Sum'; do
    if wine reg query "$key" >/dev/null 2>&1; then
        wine reg query "$key" /s
        echo "The uninstaller left $key behind"
        exit 1
    fi
done
echo "== The Windows program passed: build-windows/packages, build-windows/artifacts/window.png and desktop.png"
