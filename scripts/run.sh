#!/usr/bin/env bash
# Builds the standalone synthesizer and the VST3 plug-in in Release, puts the plug-in where Linux
# hosts look for it (~/.vst3), and starts the standalone.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh
morvane_install_deps

cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build/release --parallel "$(nproc)" --target Morvane_Standalone Morvane_VST3

artefacts=build/release/targets/Morvane_artefacts/Release

# A Morvane.vst3 built by this project: its plug-in library names our company.
is_our_bundle() {
    local library
    for library in "$1"/Contents/*-linux/Morvane.so; do
        [ -f "$library" ] && grep -qa "Brightmoor Audio" "$library" && return 0
    done
    return 1
}

# Copies the bundle beside the installed one, then swaps it in, so a host never finds half a
# plug-in. Anything else called Morvane.vst3 is left alone.
install_vst3() {
    local built="$artefacts/VST3/Morvane.vst3" folder="$HOME/.vst3"
    local dest="$folder/Morvane.vst3" staged="$folder/.Morvane.vst3.new-$$" old="$folder/.Morvane.vst3.old-$$"
    if [ -e "$dest" ] && ! is_our_bundle "$dest"; then
        echo "run.sh: $dest is not Morvane's plug-in; not replaced" >&2
        return 0
    fi
    if [ -e "$dest" ] && diff -rq "$built" "$dest" > /dev/null 2>&1; then
        return 0
    fi
    mkdir -p "$folder"
    rm -rf "$staged"
    cp -a "$built" "$staged"
    if [ -e "$dest" ]; then
        mv -T "$dest" "$old"
    fi
    if ! mv -T "$staged" "$dest"; then
        [ -e "$old" ] && mv -T "$old" "$dest"
        rm -rf "$staged"
        echo "run.sh: could not install the plug-in into $folder" >&2
        return 0
    fi
    rm -rf "$old"
    echo "run.sh: installed $dest"
}

install_vst3
exec "$artefacts/Standalone/Morvane" "$@"
