#pragma once

struct Preset;

// Brings a preset read from an older file format to the current one, step by step
// ("1.0.3" -> "1.0.4" -> "1.0.5"), by its metadata version. Only audio module trees change.
void migratePreset(Preset& preset);
