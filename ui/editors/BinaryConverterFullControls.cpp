/*
 * Builds the binary converter's full editor on LevelFullControls, giving the panel's
 * binaryConverter module to the base and to the member.
 */
#include "ui/editors/BinaryConverterFullControls.h"

#include "modules/BinaryConverter.h"
#include "ui/panels/BinaryConverterControl.h"

BinaryConverterFullControls::BinaryConverterFullControls(BinaryConverterControl* p)
    : LevelFullControls(p, p->binaryConverter), binaryConverter(p->binaryConverter)
{
}
