#!/usr/bin/env bash
# Builds the standalone synthesizer in Release and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh
morvane_install_deps

cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build/release --parallel "$(nproc)" --target Morvane_Standalone Morvane_VST3
exec build/release/targets/Morvane_artefacts/Release/Standalone/Morvane "$@"
