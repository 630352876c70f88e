/*
 * Passes a double-click to onDoubleClick when one is set, and does nothing else.
 */
#include "ui/kit/Label.h"

namespace bma::ui
{
Label::Label() = default;

Label::~Label() = default;

void Label::mouseDoubleClick(const juce::MouseEvent&)
{
    if (onDoubleClick)
        onDoubleClick();
}
} // namespace bma::ui
