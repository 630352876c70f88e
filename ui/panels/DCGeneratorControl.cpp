/*
 * Builds the DC generator's panel on the shared level panel, giving it the module's level
 * Parameter and dial range, and creates its full editor on request.
 */
#include "ui/panels/DCGeneratorControl.h"

#include "modules/DCGenerator.h"
#include "ui/editors/DCGeneratorFullControls.h"

DCGeneratorControl::DCGeneratorControl(std::shared_ptr<DCGenerator> m, MainLayout* layout)
    : LevelControl(m, layout, m->level, dialSpec), dcGenerator(std::move(m))
{
}

juce::Component* DCGeneratorControl::createFullControls()
{
    // The editor is created on each call and handed to adoptFullControls, which returns the
    // pointer given back to the caller.
    return adoptFullControls(new DCGeneratorFullControls(this));
}
