#!/usr/bin/env bash
# The deeper checks CI runs after the tests; any finding fails:
#   1. the whole test suite built with AddressSanitizer and UndefinedBehaviorSanitizer,
#   2. the conversion fuzzed against an independent reference, and the TSV/CSV reader against
#      its own writer, and the HTML table, Calc package and gnumeric XML readers along the
#      paste path, for FUZZ_SECONDS (30) each,
#   3. clang-tidy and cppcheck over our sources,
#   4. what the Orca screen reader says while a user does four jobs by keyboard, and the
#      whole job by keyboard and clipboard on a Wayland desktop (weston),
#   5. the install tree and the Debian package: every file in place, the desktop entry and the
#      AppStream data valid, the package's files and dependencies as they should be,
#   6. the README's run command on a fresh minimal Debian 12: it must install all the program
#      needs and build it, and nothing that only the tests need may stand in its way,
#   7. the Windows program built, tested under Wine and packed, its Qt from the cache or
#      from the prebuilt copy in ../shared/cache (skipped, saying why, where neither is).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib.sh

ensure_packages "${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}" "${CHECK_PACKAGES[@]}"
XDG_RUNTIME_DIR="$(mktemp -d)"
export XDG_RUNTIME_DIR
corpus="$(mktemp -d)"
fresh_log="$(mktemp)"
prefix="$(mktemp -d)"
trap 'rm -rf "$XDG_RUNTIME_DIR" "$corpus" "$fresh_log" "$prefix"' EXIT

echo "== Tests under AddressSanitizer and UndefinedBehaviorSanitizer"
cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMATRIX_SUM_SANITIZE=ON >/dev/null
cmake --build build-sanitize
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --test-dir build-sanitize --output-on-failure

cmake -S . -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DMATRIX_SUM_FUZZ=ON >/dev/null
# Each target with its seed corpus: the conversion, the TSV/CSV reader, then the
# HTML table, Calc package and gnumeric XML readers, whose inputs are longer, whose words
# come from a dictionary, and which must answer any of them within seconds (a sanitizer's
# pauses take one).
for target in strtoint:corpus delimitedtext:corpus-delimitedtext htmltable:corpus-htmltable \
    odftable:corpus-odftable gnumerictable:corpus-gnumerictable; do
    name="fuzz_${target%%:*}"
    options=(-max_len=256)
    [[ $name == fuzz_htmltable ]] && options=(-max_len=4096 -timeout=5 -dict=tests/fuzz/html.dict)
    # Calc's copies are zips of a few kilobytes, each inflating to at most 21 MB of XML at these limits.
    [[ $name == fuzz_odftable ]] && options=(-max_len=16384 -timeout=10 -dict=tests/fuzz/odf.dict)
    [[ $name == fuzz_gnumerictable ]] && options=(-max_len=8192 -timeout=5 -dict=tests/fuzz/gnumeric.dict)
    echo "== Fuzzing ${name} for ${FUZZ_SECONDS:-30} s"
    cmake --build build-fuzz --target "$name"
    rm -rf "${corpus:?}"/*
    cp "tests/fuzz/${target#*:}"/* "$corpus"/
    # A failing input is saved in build-fuzz/ for replaying: build-fuzz/tests/fuzz/NAME FILE
    if ! "build-fuzz/tests/fuzz/$name" -max_total_time="${FUZZ_SECONDS:-30}" "${options[@]}" \
        -artifact_prefix=build-fuzz/ "$corpus" >"build-fuzz/$name.log" 2>&1; then
        tail -n 40 "build-fuzz/$name.log"
        exit 1
    fi
    tail -n 1 "build-fuzz/$name.log"
done

echo "== Static analysis"
build
# Windows' own files are left to its compiler (scripts/windows.sh).
find app vcl rtl tests bench -name '*.cpp' ! -name '*Windows.cpp' | xargs -P "$(nproc)" -n 1 clang-tidy -p build --quiet
cppcheck --enable=warning,style,performance,portability --library=qt --std=c++20 --inline-suppr \
    --error-exitcode=1 --quiet -I . app vcl rtl tests bench

echo "== What Orca says"
# Its transcript stays beside the real-window photographs.
mkdir -p build/artifacts
bash tests/e2e/orca/orca-check.sh build/app/matrix-sum build/artifacts/orca-transcript.txt

echo "== On a Wayland desktop"
bash tests/e2e/wayland/weston-check.sh build/app/matrix-sum build/artifacts/wayland-menu.png

echo "== Install tree and Debian package"
id=io.github.matrixsum.MatrixSum
installed=(bin/matrix-sum
    "share/applications/$id.desktop"
    share/doc/matrix-sum/changelog.gz
    share/doc/matrix-sum/copyright
    "share/icons/hicolor/128x128/apps/$id.png"
    "share/icons/hicolor/256x256/apps/$id.png"
    "share/icons/hicolor/48x48/apps/$id.png"
    "share/icons/hicolor/scalable/apps/$id.svg"
    "share/man/man1/matrix-sum.1.gz"
    "share/metainfo/$id.metainfo.xml")
cmake --install build --prefix "$prefix" >/dev/null
diff <(printf '%s\n' "${installed[@]}") <(cd "$prefix" && find . -type f | sed 's|^\./||' | sort)
desktop-file-validate "$prefix/share/applications/$id.desktop"
appstreamcli validate --no-net "$prefix/share/metainfo/$id.metainfo.xml"
rm -f build/matrix-sum_*.deb
(cd build && cpack -G DEB >/dev/null)
deb="$(echo build/matrix-sum_*_amd64.deb)"
diff <(printf 'usr/%s\n' "${installed[@]}") <(dpkg-deb --fsys-tarfile "$deb" | tar -t | grep -v '/$' | sed 's|^\./||' | sort)
depends="$(dpkg-deb -f "$deb" Depends)"
# The font and Qt's translations by hand, the libraries as dpkg-shlibdeps found them.
for needed in fonts-liberation2 qt6-translations-l10n libqt6widgets6 libqt6gui6 libqt6core6 libxml2 libzip4 libc6; do
    tr ',' '\n' <<<"$depends" | sed 's/^ *//; s/ .*//' | grep -qx "$needed" \
        || { echo "$deb does not depend on $needed: $depends"; exit 1; }
done
[[ "$(dpkg-deb -f "$deb" Recommends)" == qt6-wayland ]] || { echo "$deb does not recommend qt6-wayland"; exit 1; }
[[ "$(dpkg-deb -f "$deb" Section)" == math ]] || { echo "$deb is not in section math"; exit 1; }
dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/bin/matrix-sum | file - | grep -q ', stripped' \
    || { echo "$deb holds an unstripped binary"; exit 1; }
echo "$deb: Depends: $depends"
# Debian's own checks of a package: no error and no warning (informational tags only).
lintian --fail-on error,warning "$deb"

echo "== The package on a fresh Debian 12"
# Installed with what it depends on and started: without a display it must
# end with its explanation, which shows that it loads and runs.
status=0
bash scripts/fresh-debian.sh "apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq ./$(basename "$deb") >/dev/null && test -f /usr/share/man/man1/matrix-sum.1.gz && matrix-sum" \
    "$deb" >"$fresh_log" 2>&1 || status=$?
if [[ $status -ne 1 ]] || ! grep -q "there is no display to open the window on" "$fresh_log"; then
    tail -n 40 "$fresh_log"
    echo "The package did not install and start on a fresh machine (exit status $status)"
    exit 1
fi

echo "== The run command on a fresh Debian 12"
# No display there, so the program must end with its explanation of how to run it without one.
status=0
bash scripts/fresh-debian.sh "bash scripts/run.sh" >"$fresh_log" 2>&1 || status=$?
if [[ $status -ne 1 ]] || ! grep -q "there is no display to open the window on" "$fresh_log"; then
    tail -n 40 "$fresh_log"
    echo "The run command did not reach the program on a fresh machine (exit status $status)"
    exit 1
fi
grep -A2 "there is no display" "$fresh_log"

echo "== The Windows program"
bash scripts/windows.sh --if-cached

echo "== All checks passed"
