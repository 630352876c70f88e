/*
 * Builds the amplifier's full editor on LevelFullControls from its panel's amplifier module.
 */
#include "ui/editors/AmplifierFullControls.h"

#include "modules/Amplifier.h"
#include "ui/panels/AmplifierControl.h"

AmplifierFullControls::AmplifierFullControls(AmplifierControl* p)
    : LevelFullControls(p, p->amplifier), amplifier(p->amplifier)
{
}
