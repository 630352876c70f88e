#!/usr/bin/env bash
# Shared by tsan.sh and asan.sh: builds the suite with one sanitizer into build/<name> and runs
# every test through CTest, one process per test as CI runs it, on a virtual display (some tests
# open real windows). The host check loads the instrumented plug-in into an instrumented host,
# so the plug-in's own threads and teardown are checked too.
# Usage: morvane_sanitizer_suite NAME CMAKE_OPTION [COMMAND PREFIX...]; the sanitizer's options
# come from the environment. MORVANE_JOBS (default: every core) sets the parallel jobs.
morvane_sanitizer_suite() {
    local name=$1 option=$2
    shift 2
    local jobs=${MORVANE_JOBS:-$(nproc)}
    local dir=build/$name

    cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -D"$option"=ON \
        -DMORVANE_BUILD_BENCH=OFF -DMORVANE_BUILD_TOOLS=OFF
    cmake --build "$dir" --parallel "$jobs" --target MorvaneTests MorvaneHostCheck

    cd "$dir"
    "$@" xvfb-run -a -s "-screen 0 1920x1080x24 -noreset" \
        ctest --output-on-failure --parallel "$jobs" --timeout 900
}
