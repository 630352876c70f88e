/*
 * Builds the DC generator's editor as a single-dial level editor bound to the panel's module.
 */
#include "ui/editors/DCGeneratorFullControls.h"

#include "modules/DCGenerator.h"
#include "ui/panels/DCGeneratorControl.h"

DCGeneratorFullControls::DCGeneratorFullControls(DCGeneratorControl* p)
    : LevelFullControls(p, p->dcGenerator), dcGenerator(p->dcGenerator)
{
}
