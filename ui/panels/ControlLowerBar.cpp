/*
 * Builds the lower bar: a voice-mode box bound to the module's polyphony setting and five buttons,
 * placed by fixed width weights. The two icon buttons' presses reach mouseDown because the panel
 * makes the bar their mouse listener. mouseDown then sends each press to that button's left or
 * right callback.
 */
#include "ui/panels/ControlLowerBar.h"

#include "engine/SynthComponent.h"
#include "ui/kit/IconFont.h"

#include <array>

ControlLowerBar::ControlLowerBar(std::shared_ptr<SynthComponent> m) : module(std::move(m))
{
    copyMoveButton.setButtonText(iconCopy);
    copyMoveButton.getProperties().set("iconButton", true);
    connectionsButton.setButtonText(iconConnections);
    connectionsButton.getProperties().set("iconButton", true);

    for (int mode = 0; mode < 3; ++mode)
        voiceModeBox.addItem(voiceModeName(mode), mode + 1);
    // Asynchronous on purpose: the change callback then stores the same mode once more.
    showVoiceMode(juce::sendNotificationAsync);
    voiceModeBox.onChange = [this]
    {
        const int id = voiceModeBox.getSelectedId();
        // Ids outside 1..3, such as 0 when nothing is selected, leave the setting alone.
        if (id >= 1 && id <= 3)
            editSetting(module->synth, module->polyphonyMode, id - 1);
    };
    voiceModeBox.setWantsKeyboardFocus(false);

    for (auto* child : std::array<juce::Component*, 6>{&voiceModeBox, &midiButton, &copyMoveButton, &removeButton,
                                                       &connectionsButton, &connectButton})
        addAndMakeVisible(child);
}

ControlLowerBar::~ControlLowerBar() = default;

void ControlLowerBar::showVoiceMode(juce::NotificationType notification)
{
    voiceModeBox.setSelectedId(module->getPolyphonyMode() + 1, notification);
}

juce::String ControlLowerBar::voiceModeName(int mode)
{
    switch (mode)
    {
    case Poly:
        return "Poly";
    case Legato:
        return "Legato";
    case Mono:
        return "Mono";
    default:
        return {};
    }
}

void ControlLowerBar::resized()
{
    // The weights add up to 55. With a width of 114: available is 110 and share is 2, so the voice
    // box gets 24 pixels, placed at x 4 with width 20.
    static constexpr std::array<int, 6> weights{12, 9, 7, 7, 7, 13};
    const std::array<juce::Component*, 6> children{&voiceModeBox, &midiButton,        &copyMoveButton,
                                                   &removeButton, &connectionsButton, &connectButton};

    const int available = juce::jmax(getWidth() - 4, 0);
    // One pixel is left free at the bottom when the bar is at least 1 high.
    const int height = juce::jmax(getHeight() - juce::jmin(getHeight(), 1), 0);
    const float share = (float)available / 55.0f;

    int x = 2;
    int left = available;
    for (size_t i = 0; i < children.size(); ++i)
    {
        // Each width is capped by what is left; rounding down can leave a few pixels unused at the
        // right.
        const int width = juce::jmin((int)((float)weights[i] * share), left);
        children[i]->setBounds(x + 2, 0, juce::jmax(width - 4, 0), height);
        x += width;
        left -= width;
    }
}

void ControlLowerBar::mouseDown(const juce::MouseEvent& event)
{
    // An empty callback is skipped, so an unset button does nothing.
    const auto run = [](const std::function<void()>& callback)
    {
        if (callback)
            callback();
    };
    // The right button is tested first, so a press with both buttons down counts as right.
    const bool right = event.mods.isRightButtonDown();
    const bool leftButton = event.mods.isLeftButtonDown();

    if (event.eventComponent == &connectionsButton)
    {
        if (right)
            run(connectionsRightClick);
        else if (leftButton)
            run(connectionsLeftClick);
    }
    else if (event.eventComponent == &copyMoveButton)
    {
        if (right)
            run(copyMoveRightClick);
        else if (leftButton)
            run(copyMoveLeftClick);
    }
}
