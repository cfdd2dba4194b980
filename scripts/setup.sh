#!/usr/bin/env bash
# Shared set-up of ./run and ./test: installs what is missing, configures a
# Release build in build/ and builds it with two jobs. Sourced, not run.

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD="$ROOT/build"

# Debian package names of everything the project builds, runs and tests with.
PACKAGES=(g++ cmake make pkg-config
          qt6-base-dev qt6-multimedia-dev zlib1g-dev fonts-liberation2 fontconfig
          libmpfr-dev libhwy-dev libgtest-dev libgmock-dev libbenchmark-dev
          xvfb xauth xdotool imagemagick python3
          clang libclang-rt-dev llvm
          dpkg-dev desktop-file-utils appstream man-db lintian)

missing_packages() {
    local p
    for p in "${PACKAGES[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || echo "$p"
    done
}

install_packages() {
    if ! command -v apt-get >/dev/null || ! command -v dpkg-query >/dev/null; then
        cat <<TXT
This machine has no apt-get, so nothing is installed automatically. Install:
  a C++20 compiler (g++ 12 or newer), CMake 3.25 or newer, make,
  Qt 6 Widgets and Qt 6 Multimedia (6.4 or newer, with development files),
  zlib (with development files),
  the Liberation fonts (Liberation Serif) and fontconfig,
  MPFR (with development files; it brings GMP),
  GoogleTest and GoogleMock, Google Benchmark,
  for the end-to-end tests Xvfb, xauth, xdotool, ImageMagick and Python 3,
  and for the sanitizer builds and the fuzz targets clang with its sanitizer
  and libFuzzer run-times, and llvm-symbolizer,
  and for the package checks dpkg-deb and dpkg-shlibdeps (dpkg-dev),
  desktop-file-validate (desktop-file-utils), appstreamcli (appstream),
  man (man-db) and lintian.
On Debian or Ubuntu these are: ${PACKAGES[*]}
TXT
        return 0
    fi
    local missing
    missing=$(missing_packages)
    [ -z "$missing" ] && return 0
    echo "Installing: $(echo $missing)"
    local sudo=()
    if [ "$(id -u)" -ne 0 ]; then
        if command -v sudo >/dev/null; then
            sudo=(sudo)
        else
            echo "Not root and no sudo: install these packages and try again: $(echo $missing)" >&2
            return 1
        fi
    fi
    "${sudo[@]}" apt-get update -qq || return 1
    # shellcheck disable=SC2086
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq $missing || return 1
}

configure_and_build() {
    if [ ! -f "$BUILD/CMakeCache.txt" ]; then
        cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=Release || return 1
    fi
    cmake --build "$BUILD" -j2
}

setup() {
    install_packages && configure_and_build
}
