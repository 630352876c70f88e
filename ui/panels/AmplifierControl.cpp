/*
 * Builds the amplifier's level panel on LevelControl, reading m->level in the base initializer
 * before m is moved into amplifier.
 */
#include "ui/panels/AmplifierControl.h"

#include "modules/Amplifier.h"
#include "ui/editors/AmplifierFullControls.h"

AmplifierControl::AmplifierControl(std::shared_ptr<Amplifier> m, MainLayout* layout)
    : LevelControl(m, layout, m->level, dialSpec), amplifier(std::move(m))
{
}

juce::Component* AmplifierControl::createFullControls()
{
    return adoptFullControls(new AmplifierFullControls(this));
}
