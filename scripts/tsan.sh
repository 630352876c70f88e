#!/usr/bin/env bash
# Runs the concurrency tests under ThreadSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh
morvane_install_deps

cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMORVANE_TSAN=ON -DMORVANE_BUILD_BENCH=OFF
cmake --build build/tsan --parallel "$(nproc)" --target MorvaneTests
# The panel stress tests open real windows, so the run needs a display.
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
    xvfb-run -a -s "-screen 0 1920x1080x24 -noreset" \
    build/tsan/tests/MorvaneTests --gtest_filter='*Concurrency*'
