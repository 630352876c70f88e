/*
 * Builds the binary converter's panel on LevelControl around its threshold. The base initializer
 * reads m->threshold before m is moved into binaryConverter.
 */
#include "ui/panels/BinaryConverterControl.h"

#include "modules/BinaryConverter.h"
#include "ui/editors/BinaryConverterFullControls.h"

BinaryConverterControl::BinaryConverterControl(std::shared_ptr<BinaryConverter> m, MainLayout* layout)
    : LevelControl(m, layout, m->threshold, dialSpec), binaryConverter(std::move(m))
{
}

juce::Component* BinaryConverterControl::createFullControls()
{
    return adoptFullControls(new BinaryConverterFullControls(this));
}
