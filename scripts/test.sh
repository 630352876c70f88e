#!/usr/bin/env bash
# Builds the program, the plug-in, the tests and the benchmark, then runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh
morvane_install_deps

jobs=$(nproc)
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build/release --parallel "$jobs"

cd build/release
# Some tests open real windows, so the whole suite runs on a virtual display.
xvfb-run -a -s "-screen 0 1920x1080x24 -noreset" ctest --output-on-failure --parallel "$jobs" --timeout 900
