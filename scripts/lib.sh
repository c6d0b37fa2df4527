# Shared by the scripts in this folder: installs what is missing, builds.

# To build and run: compiler, CMake, Qt 6 Widgets with its own texts in
# Russian, libxml2 to read pasted HTML tables and spreadsheets' XML, libzip to open
# Calc's zipped copies, Xlib and xcb to fetch from the clipboard, and a font with Cyrillic that has the
# metrics the window was designed for.
BUILD_PACKAGES=(g++ cmake ninja-build qt6-base-dev libxml2-dev libzip-dev libx11-dev libxcb1-dev qt6-translations-l10n fonts-liberation2)
# To test the real window: a virtual X server, input events, photographs, and
# the accessibility bus a screen reader reads it through; numpy, to read a
# saved matrix as numeric users do.
TEST_PACKAGES=(xvfb xdotool xclip imagemagick dbus-daemon at-spi2-core libatspi2.0-dev libxcb1-dev pkg-config python3-numpy)

# For the deeper checks: clang with libFuzzer, the static analysers, Debian's
# validators for desktop entries, AppStream data and packages, what CPack needs to
# compute the package's library dependencies, and the Orca screen reader with its
# speech server, a window manager, xprop to tell when that is ready, and the
# Russian locale's sources, to hear the window; a Wayland compositor, Qt's plugin
# for it and a Wayland clipboard tool, to use the window on a Wayland desktop.
CHECK_PACKAGES=(clang libclang-rt-14-dev clang-tidy cppcheck desktop-file-utils appstream dpkg-dev file lintian
    orca speech-dispatcher openbox x11-utils locales weston qt6-wayland wl-clipboard)

ensure_packages() {
    local missing=()
    local package
    for package in "$@"; do
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' || missing+=("$package")
    done
    if ((${#missing[@]} > 0)); then
        echo "Installing ${missing[*]}" >&2
        export DEBIAN_FRONTEND=noninteractive
        apt-get update -qq
        apt-get install -y -qq "${missing[@]}" >/dev/null
    fi
}

# build [ON|OFF]: the program, with its tests unless told OFF. Running the
# program needs only BUILD_PACKAGES, so the run command builds it without them.
build() {
    cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING="${1:-ON}" >/dev/null
    cmake --build build
}

# start_xvfb WORK SIZE: a virtual X server of this script's own, SIZE as
# 1600x1024, made the display; its process id in xvfb_pid, for the caller's
# clean-up. -displayfd picks a free display number and reports it once the
# server is ready.
start_xvfb() {
    Xvfb -displayfd 3 -screen 0 "$2x24" -nolisten tcp -noreset 3>"$1/display" 2>/dev/null &
    xvfb_pid=$!
    for _ in $(seq 100); do [[ -s "$1/display" ]] && break; sleep 0.1; done
    export DISPLAY=":$(cat "$1/display")"
}
