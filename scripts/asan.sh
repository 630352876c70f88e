#!/usr/bin/env bash
# Runs the whole suite under AddressSanitizer, one process per test.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh
source scripts/sanitizer-suite.sh
morvane_install_deps

# Any report fails its test. JUCE keeps a few singletons until exit on purpose; leaks are not
# what this run looks for.
export ASAN_OPTIONS="halt_on_error=1 detect_leaks=0"
morvane_sanitizer_suite asan MORVANE_ASAN
