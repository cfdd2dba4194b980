#!/usr/bin/env bash
# The stages of ./test after the suite: the unit and end-to-end tests again
# under AddressSanitizer with UndefinedBehaviorSanitizer and under ThreadSanitizer,
# then the fuzz targets for a bounded time. Each stage has a build folder of
# its own beside build/, configured once and then built incrementally with two
# jobs. Sourced after scripts/setup.sh, not run.

# Configures a sanitizer build of the tests (no benchmarks) once, then
# builds it and runs its CTest with the sanitizers' options and suppression
# files (cmake/sanitizers/) exported, so that the program started by the
# end-to-end tests has them too. Further arguments go to CTest.
sanitizer_stage() {
    local sanitizer=$1 dir=$2
    shift 2
    if [ ! -f "$dir/CMakeCache.txt" ]; then
        CXX=clang++ cmake -S "$ROOT" -B "$dir" -DCMAKE_BUILD_TYPE=Debug \
            -DDEZORIR_SANITIZE="$sanitizer" -DDEZORIR_BENCH=OFF || return 1
    fi
    cmake --build "$dir" -j2 || return 1
    (
        . "$dir/sanitizers.env" &&
            ctest --test-dir "$dir" --output-on-failure -j2 --timeout 300 "$@"
    )
}

# Builds only the fuzz targets and runs each for DEZORIR_FUZZ_SECONDS (20 by
# default) over its seeds and the corpus that earlier runs left in the build.
fuzz_stage() {
    local dir="$ROOT/build-fuzz"
    if [ ! -f "$dir/CMakeCache.txt" ]; then
        CXX=clang++ cmake -S "$ROOT" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
            -DDEZORIR_FUZZ=ON -DDEZORIR_TESTS=OFF -DDEZORIR_BENCH=OFF || return 1
    fi
    # The time is a cache entry of the build; set it anew only when it changes.
    local seconds=${DEZORIR_FUZZ_SECONDS:-20}
    if ! grep -qx "DEZORIR_FUZZ_SECONDS:STRING=$seconds" "$dir/CMakeCache.txt"; then
        cmake -S "$ROOT" -B "$dir" -DDEZORIR_FUZZ_SECONDS="$seconds" >/dev/null || return 1
    fi
    cmake --build "$dir" -j2 --target fuzz_range_text fuzz_help_library fuzz_picture_record || return 1
    ctest --test-dir "$dir" --output-on-failure -j2
}
