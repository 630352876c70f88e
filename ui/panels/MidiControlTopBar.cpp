/*
 * Builds the MIDI panel's top bar from the module's state when the bar is made, then lets the
 * panel attach the channel callbacks. The power toggle and the send-channel box write to the
 * module themselves. The receive toggles, "All" and "None" only report through
 * setInputChannelButtonsCallback. resized lays every item in one FlexBox row in which only the
 * name label grows.
 */
#include "ui/panels/MidiControlTopBar.h"

#include "engine/MidiComponent.h"
#include "ui/kit/IconFont.h"

namespace
{
// Id of the "Any" item. Channels use ids 1 to 16 as their own numbers, and JUCE reserves id 0 for
// no selection, so "Any" takes 17.
constexpr int anyChannelId = 17;

// Items get a 2-pixel top margin and no bottom margin. grow defaults to 0, so only an item given a
// grow takes spare width.
juce::FlexItem barItem(juce::Component& c, float minWidth, float left, float right, float grow = 0.0f)
{
    return juce::FlexItem(c)
        .withFlex(grow, 1.0f, 0.0f)
        .withMinWidth(minWidth)
        .withMargin(juce::FlexItem::Margin(2.0f, right, 0.0f, left));
}

juce::FlexItem spacer(float width)
{
    return juce::FlexItem().withFlex(0.0f, 1.0f, 0.0f).withWidth(width);
}
} // namespace

juce::FlexBox makeBarFlexBox()
{
    juce::FlexBox box;
    box.flexDirection = juce::FlexBox::Direction::row;
    box.flexWrap = juce::FlexBox::Wrap::noWrap;
    box.alignContent = juce::FlexBox::AlignContent::stretch;
    box.alignItems = juce::FlexBox::AlignItems::stretch;
    box.justifyContent = juce::FlexBox::JustifyContent::spaceBetween;
    return box;
}

MidiControlTopBar::MidiControlTopBar(std::shared_ptr<MidiComponent> m) : module(std::move(m)), powerButton(iconPower)
{
    powerButton.getProperties().set("iconButton", true);
    powerButton.setClickingTogglesState(true);
    powerButton.setToggleState(true, juce::dontSendNotification);
    // On means not bypassed: a click writes 0 to bypass when the toggle is on and 1 when it is
    // off.
    powerButton.onClick = [this]
    {
        if (module != nullptr)
            module->bypass.setValue(powerButton.getToggleState() ? 0.0f : 1.0f);
    };

    nameLabel.setText(module != nullptr ? juce::String(module->getDisplayName()) : juce::String(),
                      juce::dontSendNotification);
    inChannelsLabel.setText("In Channels:", juce::dontSendNotification);
    outChannelLabel.setText("Out Channel:", juce::dontSendNotification);

    // Bit n - 1 of the mask is channel n, so a mask of 5 turns on channels 1 and 3.
    const unsigned mask = module != nullptr ? module->receivingMidiChannels.load() : 0u;
    for (int n = 1; n <= 16; ++n)
    {
        auto* toggle = channelButtons.add(new juce::ToggleButton(juce::String(n)));
        toggle->setClickingTogglesState(true);
        toggle->setToggleState(((mask >> (n - 1)) & 1u) != 0, juce::dontSendNotification);
        toggle->getProperties().set("topBottomBorderOnly", true);
        addAndMakeVisible(toggle);
    }

    outChannelBox.addItem("Any", anyChannelId);
    for (int n = 1; n <= 16; ++n)
        outChannelBox.addItem("Ch " + juce::String(n), n);
    outChannelBox.onChange = [this]
    {
        const int id = outChannelBox.getSelectedId();
        // Only ids 1 to 17 are stored, with "Any" stored as 17 itself.
        if (module != nullptr && id >= 1 && id <= anyChannelId)
            editSetting(module->synth, module->sendingMidiChannel, id);
    };
    // The notification is asynchronous, so onChange, set just above, runs later and writes the
    // selected id back through editSetting.
    if (module != nullptr)
        outChannelBox.setSelectedId(module->sendingMidiChannel.load(), juce::sendNotificationAsync);

    for (auto* c : std::initializer_list<juce::Component*>{&powerButton, &nameLabel, &inChannelsLabel, &allButton,
                                                           &noneButton, &outChannelLabel, &outChannelBox, &fullButton})
        addAndMakeVisible(c);

    // The toggle state set above is overwritten here from the module's bypass value.
    if (module != nullptr)
        powerButton.setToggleState(module->bypass.getValue() == 0.0f, juce::dontSendNotification);
}

MidiControlTopBar::~MidiControlTopBar() = default;

void MidiControlTopBar::setInputChannelButtonsCallback(std::function<void(int, bool)> channelCallback,
                                                       std::function<void(bool)> allOrNoneCallback)
{
    for (int i = 0; i < channelButtons.size(); ++i)
    {
        auto* toggle = channelButtons[i];
        // Each toggle captures its own pointer and reads its channel from its text, "1" to "16" as
        // set in the constructor.
        toggle->onClick = [toggle, channelCallback]
        {
            if (channelCallback)
                channelCallback(toggle->getButtonText().getIntValue(), toggle->getToggleState());
        };
    }
    allButton.onClick = [this, allOrNoneCallback]
    {
        // The toggles change without notification, so their own onClick callbacks don't run, and a
        // single allOrNoneCallback call reports the change instead.
        setAllChannelButtons(true);
        if (allOrNoneCallback)
            allOrNoneCallback(true);
    };
    noneButton.onClick = [this, allOrNoneCallback]
    {
        setAllChannelButtons(false);
        if (allOrNoneCallback)
            allOrNoneCallback(false);
    };
}

void MidiControlTopBar::setAllChannelButtons(bool on)
{
    for (auto* toggle : channelButtons)
        toggle->setToggleState(on, juce::dontSendNotification);
}

void MidiControlTopBar::resized()
{
    auto box = makeBarFlexBox();
    box.items.add(barItem(powerButton, 25.0f, 4.0f, 4.0f));
    box.items.add(barItem(nameLabel, 60.0f, 4.0f, 4.0f, 1.0f));
    box.items.add(barItem(inChannelsLabel, 80.0f, 4.0f, 0.0f));
    box.items.add(barItem(allButton, 40.0f, 4.0f, 4.0f));
    box.items.add(barItem(noneButton, 40.0f, 4.0f, 4.0f));
    // Fixed-width spacers set a small gap before the 16 channel toggles and a wider one before the
    // send-channel items.
    box.items.add(spacer(4.0f));
    for (auto* toggle : channelButtons)
        box.items.add(barItem(*toggle, 20.0f, 0.0f, 0.0f));
    box.items.add(spacer(50.0f));
    box.items.add(barItem(outChannelLabel, 80.0f, 4.0f, 0.0f));
    box.items.add(barItem(outChannelBox, 80.0f, 4.0f, 4.0f));
    box.items.add(barItem(fullButton, 60.0f, 4.0f, 4.0f));

    box.performLayout(getLocalBounds().toFloat());
}
