#!/usr/bin/env bash
# Builds the program for 64-bit Windows on Debian 12, tests it under Wine, photographs
# its window and packs it:
#   scripts/windows.sh              everything; builds Qt and libxml2 first if not cached
#   scripts/windows.sh --if-cached  the same, but only when they are cached (as CI runs it)
# Debian has no Qt for Windows, so Qt 6.4.2 (the version of Debian's own Qt, whose host
# tools the cross-build uses) and libxml2 are cross-built once from Debian's sources
# into WINDOWS_SDK (about an hour of two cores), and kept there for later runs.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib.sh

WINDOWS_SDK="${WINDOWS_SDK:-/var/cache/matrix-sum/windows-sdk}"
toolchain="$PWD/cmake/mingw-w64-x86_64.cmake"
# A prefix counts as built only once this is written, so an interrupted build starts over.
sdk_stamp="$WINDOWS_SDK/.complete"

if [[ ${1:-} == --if-cached && ! -e $sdk_stamp ]]; then
    echo "Skipped the Windows build: no cross-built Qt in $WINDOWS_SDK (scripts/windows.sh builds it once, in about an hour)."
    exit 0
fi

# To cross-build: MinGW-w64 with POSIX threads; Debian's source packages need dpkg-dev to
# unpack. To try the result: Wine on a virtual X server. To pack it: NSIS and zip.
ensure_packages "${BUILD_PACKAGES[@]}" g++-mingw-w64-x86-64-posix dpkg-dev wine64 xvfb xdotool imagemagick \
    nsis zip

# Unpacks Debian's source package $1 into the current folder.
debian_source() {
    local sources=/etc/apt/sources.list.d/matrix-sum-deb-src.sources
    if [[ ! -e $sources ]]; then
        # Debian's own entry, for sources too.
        sed 's/^Types: deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources >"$sources"
        apt-get update -qq
    fi
    apt-get source -qq "$1" >/dev/null
}

build_sdk() {
    local work
    work="$(mktemp -d)"
    rm -rf "$WINDOWS_SDK"
    mkdir -p "$WINDOWS_SDK"
    (
        cd "$work"
        debian_source qt6-base
        debian_source libxml2
    )
    # Only what the program and its tests use. Debian's Qt source lacks the tablet library
    # (wintab), and the platform plugin's software-GL check needs OpenGL, so both go too.
    # Direct2D stays: Qt builds its DirectWrite font database only along with it.
    cmake -S "$work"/qt6-base-*/ -B "$work/qt" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
        -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$WINDOWS_SDK" \
        -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
        -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF \
        -DFEATURE_sql=OFF -DFEATURE_network=OFF -DFEATURE_dbus=OFF -DFEATURE_printsupport=OFF \
        -DFEATURE_concurrent=OFF -DFEATURE_xml=OFF -DFEATURE_opengl=OFF -DFEATURE_dynamicgl=OFF \
        -DFEATURE_tabletevent=OFF >"$work/qt-configure.log"
    cmake --build "$work/qt"
    cmake --install "$work/qt" >/dev/null
    # libxml2 reads pasted HTML; its text encodings are its own, so no iconv.
    cmake -S "$work"/libxml2-*/ -B "$work/libxml2" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
        -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$WINDOWS_SDK" \
        -DLIBXML2_WITH_ICONV=OFF -DLIBXML2_WITH_LZMA=OFF -DLIBXML2_WITH_ZLIB=OFF -DLIBXML2_WITH_ICU=OFF \
        -DLIBXML2_WITH_PYTHON=OFF -DLIBXML2_WITH_PROGRAMS=OFF -DLIBXML2_WITH_TESTS=OFF \
        -DLIBXML2_WITH_HTTP=OFF -DLIBXML2_WITH_FTP=OFF >"$work/libxml2-configure.log"
    cmake --build "$work/libxml2"
    cmake --install "$work/libxml2" >/dev/null
    rm -rf "$work"
    touch "$sdk_stamp"
}

if [[ ! -e $sdk_stamp ]]; then
    echo "== Cross-building Qt and libxml2 into $WINDOWS_SDK"
    start=$SECONDS
    build_sdk
    echo "Qt and libxml2 took $((SECONDS - start)) s"
fi
