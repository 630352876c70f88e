#include "ui/browser/PresetBrowser.h"

PresetBrowser::PresetBrowser(AudioPluginAudioProcessor* p, MainLayout* layout) : processor(p), mainLayout(layout) {}

PresetBrowser::~PresetBrowser() = default;

void PresetBrowser::loadPreset(PresetLocation) {}

void PresetBrowser::nextPreset() {}

void PresetBrowser::previousPreset() {}

void PresetBrowser::showGraphWindow() {}

void PresetBrowser::showSettings(bool) {}

void PresetBrowser::updateFromProcessor() {}

void PresetBrowser::updateSidechainButton(bool) {}
