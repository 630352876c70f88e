#pragma once

// MorvanePresetBench library [banks] [presets in each]: instances built over a large user library
// against an empty one, and the preset bar's steps across it.
int runLibraryBench(int argc, char** argv);
