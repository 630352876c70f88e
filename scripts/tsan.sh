#!/usr/bin/env bash
# Runs the whole suite under ThreadSanitizer, one process per test.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh
source scripts/sanitizer-suite.sh
morvane_install_deps

# Any report fails its test. The runtime needs the address layout it was built for; kernels that
# randomise mappings more widely make it stop at start ("unexpected memory mapping"), so the run
# goes without address randomisation.
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1"
morvane_sanitizer_suite tsan MORVANE_TSAN setarch "$(uname -m)" -R
