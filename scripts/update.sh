#!/bin/sh
# Installs a Morvane update. To allow updates, copy this file to
# ~/.config/Morvane/config/update.sh. Morvane starts a copy of it, beside a download whose
# SHA-256 it has checked, as:  sh morvane_update.sh <download>
# The download is a gzip-compressed tar archive holding the folder "Morvane" (the program with its
# "Resources" folder) and the plug-in bundle "Morvane.vst3".
set -eu

download="$1"
folder="$(dirname "$download")"
program_dir="${MORVANE_PROGRAM_DIR:-$HOME/.local/lib/Morvane}"
plugin_dir="${MORVANE_VST3_DIR:-$HOME/.vst3}"

# The standalone program quits half a second after starting this script.
sleep 2

unpacked="$folder/unpacked"
mkdir -p "$unpacked" "$(dirname "$program_dir")" "$plugin_dir"
tar -xzf "$download" -C "$unpacked" --no-same-owner

# Replaced by renaming, so a program or host still running keeps the files it has open.
replace() {
    rm -rf "$2.old"
    if [ -e "$2" ]; then mv "$2" "$2.old"; fi
    mv "$1" "$2"
    rm -rf "$2.old"
}
replace "$unpacked/Morvane" "$program_dir"
replace "$unpacked/Morvane.vst3" "$plugin_dir/Morvane.vst3"

rm -rf "$folder"
