#!/usr/bin/env bash
# Runs the user-interface tests that remove, replace and close things under AddressSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh
morvane_install_deps

cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMORVANE_ASAN=ON -DMORVANE_BUILD_BENCH=OFF
cmake --build build/asan --parallel "$(nproc)" --target MorvaneTests
# JUCE keeps a few singletons until exit on purpose; leaks are not what this run looks for.
ASAN_OPTIONS="halt_on_error=1 detect_leaks=0" \
    xvfb-run -a -s "-screen 0 1920x1080x24" \
    build/asan/tests/MorvaneTests --gtest_filter='*Lifetime*:MainLayoutTest*:EditorTest*:PresetBrowserTest*'
