/*
 * Converts between a scale and what a connection row shows (a sign, a multiplier from
 * multiplierValues and a 0..200 percentage), parses typed scales, and stacks rows in a scrolling
 * list. ScaleRow holds that state in `inverted`, `multiplier` and `percent`. Each widget callback
 * updates one of them, calls the subclass's applyToConnection to write the model, then rewrites
 * the value text. showScale goes the other way, filling the widgets from the three fields with
 * `updating` set so the box's callback ignores it. The row paints its own border and both small
 * buttons.
 */
#include "ui/editors/ScaleRow.h"

#include "ui/kit/UiFonts.h"

#include <cmath>

namespace
{
const juce::Colour white = juce::Colours::white;
const juce::Colour black = juce::Colours::black;
// Shared by the row labels and the small buttons' text.
constexpr float rowFontHeight = 14.0f;
} // namespace

// Linear search. For example, 24 sits at position 12, so its id is 13. A multiplier not in the
// list, such as 13, falls back to id 1.
int multiplierItemId(int multiplier)
{
    for (size_t i = 0; i < multiplierValues.size(); ++i)
        if (multiplierValues[i] == multiplier)
            return static_cast<int>(i) + 1;
    return 1;
}

// For example, id 14 gives multiplierValues[13], which is 36.
int multiplierForItemId(int id)
{
    if (id < 1 || id > static_cast<int>(multiplierValues.size()))
        return 1;
    return multiplierValues[static_cast<size_t>(id - 1)];
}

ScaleSplit splitScale(float scale)
{
    ScaleSplit split;
    // -0.0 and NaN compare false here, so neither counts as inverted.
    split.inverted = scale < 0.0f;
    const float a = std::abs(scale);
    // Zero and NaN keep the defaults: 1x and 0 percent.
    if (!(a > 0.0f))
        return split;

    // 1x is the starting candidate, even above 200 percent. Because the test below is strict, a
    // later multiplier replaces it only when it comes strictly closer to 100, so on a tie the
    // smaller multiplier stays.
    int bestMultiplier = 1;
    float bestPercent = a * 100.0f;
    float bestError = std::abs(a * 100.0f - 100.0f);
    for (int value : multiplierValues)
    {
        const float q = a / static_cast<float>(value) * 100.0f;
        // For example, with scale 3.0, 1x gives 300 percent and is skipped. 2x gives 150 (error
        // 50), 3x gives 100 (error 0) and wins, and 4x gives 75 (error 25), which is not better.
        if (q < 0.0f || q > 200.0f)
            continue;
        if (std::abs(q - 100.0f) < bestError)
        {
            bestMultiplier = value;
            bestPercent = q;
            bestError = std::abs(q - 100.0f);
        }
    }
    split.multiplier = bestMultiplier;
    // The clamp only bites when no multiplier got under 200. For example, scale 100 leaves 1x at
    // 10000 percent, which is shown as 200.
    split.percent = juce::jlimit(0.0f, 200.0f, bestPercent);
    return split;
}

std::optional<float> parseScaleText(const juce::String& text)
{
    const auto t = text.trim();
    int digits = 0;
    int points = 0;
    for (int i = 0; i < t.length(); ++i)
    {
        const auto c = t[i];
        // A minus sign is accepted only as the first character. Any later '-' is refused by the
        // else branch.
        if (c == '-' && i == 0)
            continue;
        if (c == '.')
            ++points;
        else if (c >= '0' && c <= '9')
            ++digits;
        else
            return std::nullopt;
    }
    // "-" alone and "." alone have no digit, and "1.2.3" has two points, so all three are refused.
    // ".5" and "-.5" pass.
    if (digits == 0 || points > 1)
        return std::nullopt;
    const float value = t.getFloatValue();
    // Refuses values that overflow a float, such as a very long run of digits.
    if (!std::isfinite(value))
        return std::nullopt;
    return value;
}

RowLabel::RowLabel(int lines) : FittedLabel(lines, 7.0f, true)
{
    setJustificationType(juce::Justification::centred);
    setColour(juce::Label::textColourId, white);
    setFont(defaultUiFont.withHeight(rowFontHeight));
    // The row already leaves 4 px between its cells; narrow cells need all of their width.
    setBorderSize(juce::BorderSize<int>(1, 0, 1, 0));
}

void ConnectionsContainer::clearRows()
{
    // Each row stops being a child before the OwnedArray deletes it. Removing from the back keeps
    // the remaining indices valid.
    for (int i = rows.size(); --i >= 0;)
    {
        removeChildComponent(rows[i]);
        rows.remove(i);
    }
}

void showRowsIn(juce::Component& view, juce::Viewport& viewport, ConnectionsContainer& container)
{
    // False leaves ownership of the container with the caller, so the viewport never deletes it.
    viewport.setViewedComponent(&container, false);
    viewport.setScrollBarsShown(true, false);
    view.addAndMakeVisible(viewport);
    view.setOpaque(true);
}

// For example, a 600 px viewport leaves avail 590 and rows 400 wide at x = 5 + 191/2 = 100. A 300
// px viewport gives 290-wide rows at x 5. Three rows sit at y 5, 55 and 105 and make the container
// 155 tall, or as tall as the viewport if that is more.
void layoutConnectionRows(juce::Viewport& viewport, juce::Component& container)
{
    const int vw = viewport.getWidth();
    const int vh = viewport.getHeight();
    const int avail = vw > 10 ? vw - 10 : 0;
    const int rowWidth = juce::jmin(avail, 400);
    const int x = 5 + (avail - rowWidth + 1) / 2;
    const int n = container.getNumChildComponents();
    for (int i = 0; i < n; ++i)
        container.getChildComponent(i)->setBounds(x, 5 + 50 * i, rowWidth, 45);
    container.setSize(vw, juce::jmax(5 + 50 * n, vh));
}

ScaleRow::ScaleRow(juce::Colour rowColour, Look rowLook) : colour(rowColour), style(rowColour), look(rowLook)
{
    valueLabel.setColour(juce::Label::backgroundColourId, juce::Colours::transparentBlack);
    valueLabel.setBorderSize(juce::BorderSize<int>(0));
    // The label is edited on double-click only. The editor's input restrictions let only digits,
    // '.' and '-' through; parseScaleText still checks their order.
    valueLabel.setEditable(false, true, false);
    valueLabel.onEditorShow = [this]
    {
        if (auto* editor = valueLabel.getCurrentTextEditor())
            editor->setInputRestrictions(0, "0123456789.-");
    };
    // Runs when an edit is committed, with the full typed text.
    valueLabel.onTextChange = [this] { applyTypedScale(valueLabel.getText()); };

    // Item ids run from 1 to 15 in list order, the numbering that multiplierItemId and
    // multiplierForItemId rely on.
    for (size_t i = 0; i < multiplierValues.size(); ++i)
        multiplierBox.addItem(juce::String(multiplierValues[i]) + "x", static_cast<int>(i) + 1);
    multiplierBox.setLookAndFeel(&style);
    multiplierBox.getProperties().set("noArrow", true);
    multiplierBox.onChange = [this]
    {
        // Ignores selections that showScale makes, so filling the widgets never writes the model
        // back.
        if (updating)
            return;
        multiplier = multiplierForItemId(multiplierBox.getSelectedId());
        applyToConnection();
        updateValueLabel();
    };

    // The getter reads `percent`, so the slider follows whatever showScale or a typed value stored
    // there.
    scaleSlider.setValueAndCallback(
        [this](float value)
        {
            percent = value;
            applyToConnection();
            updateValueLabel();
        },
        [this] { return percent; }, {});
    scaleSlider.setColour(juce::Slider::trackColourId, colour.withAlpha(static_cast<juce::uint8>(89)));
    scaleSlider.setColour(juce::Slider::rotarySliderFillColourId, colour);
    scaleSlider.valueLabel.setVisible(false);
    // 100 percent combined with 1x is a scale of exactly 1.
    scaleSlider.setDefaultValue(100.0f);

    invertButton.setClickingTogglesState(true);
    invertButton.setColour(juce::TextButton::buttonColourId, juce::Colours::transparentBlack);
    invertButton.setColour(juce::TextButton::buttonOnColourId, colour);
    invertButton.setColour(juce::TextButton::textColourOffId, white);
    invertButton.setColour(juce::TextButton::textColourOnId, black);
    invertButton.onClick = [this]
    {
        inverted = invertButton.getToggleState();
        applyToConnection();
        updateValueLabel();
    };

    deleteButton.setColour(juce::TextButton::buttonColourId, juce::Colours::transparentBlack);
    deleteButton.setColour(juce::TextButton::textColourOffId, white);
    // The action usually deletes this row: run a copy, and touch nothing of the row afterwards.
    deleteButton.onClick = [this]
    {
        if (auto action = onDelete)
            action();
    };

    // Item 1 is 1x, which matches the initial `multiplier`.
    multiplierBox.setSelectedId(1, juce::dontSendNotification);
    for (juce::Component* c : std::initializer_list<juce::Component*>{
             &leftLabel, &multiplierBox, &scaleSlider, &valueLabel, &rightLabel, &invertButton, &deleteButton})
        addAndMakeVisible(c);
    // Matches the 400 x 45 slot that layoutConnectionRows gives each row.
    setSize(400, 45);
}

ScaleRow::~ScaleRow()
{
    // `style` is declared after the box, so it is destroyed first. The box must drop its pointer
    // to it before that happens.
    multiplierBox.setLookAndFeel(nullptr);
}

void ScaleRow::showScale()
{
    invertButton.setToggleState(inverted, juce::dontSendNotification);
    // The box's onChange may fire on this selection change, so `updating` makes it ignore it.
    updating = true;
    multiplierBox.setSelectedId(multiplierItemId(multiplier), juce::dontSendNotification);
    scaleSlider.setValueFromModel(percent);
    updating = false;
    updateValueLabel();
}

void ScaleRow::updateValueLabel()
{
    // For example, 150 percent at 3x shows "4.50". A row with signedValue shows "-4.50" while
    // inverted; the other rows keep "4.50" and show the sign only through the invert button.
    double value = percent / 100.0 * multiplier;
    if (look.signedValue)
    {
        const float shown = static_cast<float>(value);
        value = (inverted ? -shown : shown) + 0.0f; // never "-0.00"
    }
    valueLabel.setText(juce::String(value, 2), juce::dontSendNotification);
}

void ScaleRow::applyTypedScale(const juce::String& text)
{
    const auto typed = parseScaleText(text);
    if (!typed)
    {
        // Refused text is replaced by the current value.
        updateValueLabel();
        return;
    }
    // The largest scale a row can show is 48 x 200 percent.
    const auto split = splitScale(juce::jlimit(-96.0f, 96.0f, *typed));
    inverted = split.inverted;
    multiplier = split.multiplier;
    percent = split.percent;
    // Fills the widgets first, so the model then receives the split values rather than the raw
    // typed number.
    showScale();
    applyToConnection();
    updateValueLabel();
}

void ScaleRow::resized()
{
    // 5 px margins on the left and right, 2 px on top and bottom.
    const int cw = juce::jmax(0, getWidth() - 10);
    const int ch = juce::jmax(0, getHeight() - 4);

    // The two 24 px buttons sit at the right edge. Rows narrower than 48 px centre them instead.
    // For example, a 400 x 45 row puts them at x 347 and y 10.
    const int bx = cw >= 48 ? 5 + cw - 48 : 5 + (cw - 48) / 2;
    const int by = 2 + (ch - 24) / 2;
    invertButton.setBounds(juce::Rectangle<int>(bx, by, 24, 24).reduced(2));
    deleteButton.setBounds(juce::Rectangle<int>(bx + 24, by, 24, 24).reduced(2));

    const int rest = cw - juce::jmin(48, cw);
    const int weights[] = {3, 2, 8, 2, look.rightLabelWeight};
    int weightSum = 0;
    for (int w : weights)
        weightSum += w;
    // For example, with a 400 px row and a right weight of 4, `rest` is 342 and the weights sum to
    // 19, so unit is 18. The cells are then 54, 36, 144, 36 and 72 px wide.
    const float unit = static_cast<float>(rest) / static_cast<float>(weightSum);
    juce::Component* cells[] = {&leftLabel, &multiplierBox, &scaleSlider, &valueLabel, &rightLabel};

    int x = 5;
    int remaining = rest;
    for (int i = 0; i < 5; ++i)
    {
        // Each width is truncated, and the jmin keeps the total within `rest`, so at most a few
        // pixels stay unused at the right.
        const int width = juce::jmin(remaining, static_cast<int>(static_cast<float>(weights[i]) * unit));
        const auto cell = juce::Rectangle<int>(x, 2, width, ch).reduced(2);
        x += width;
        remaining -= width;
        if (cells[i] == &multiplierBox)
        {
            // The box is always at least 28 x 22, centred in its cell, and may spill over a
            // narrower cell.
            const int boxWidth = juce::jmax(28, cell.getWidth());
            multiplierBox.setBounds(cell.getX() + (cell.getWidth() - boxWidth) / 2,
                                    cell.getY() + (cell.getHeight() - 22) / 2, boxWidth, 22);
        }
        else
        {
            cells[i]->setBounds(cell);
        }
    }
}

void ScaleRow::paint(juce::Graphics& g)
{
    g.fillAll(black);
    g.setColour(colour);
    // The half-pixel inset puts the 1 px outline on whole pixels inside the bounds.
    g.drawRoundedRectangle(0.5f, 0.5f, static_cast<float>(juce::jmax(0, getWidth() - 1)),
                           static_cast<float>(juce::jmax(0, getHeight() - 1)), 5.0f, 1.0f);
}

void ScaleRow::paintOverChildren(juce::Graphics& g)
{
    juce::Colour invertFill = juce::Colours::transparentBlack;
    // A lit button takes the full row colour. A held one takes that colour at 60 percent
    // brightness, and a hovered one a faint tint at alpha 38 of 255.
    if (invertButton.getToggleState())
        invertFill = colour;
    else if (invertButton.isDown())
        invertFill = colour.withBrightness(juce::jmin(1.0f, colour.getBrightness() * 0.6f));
    else if (invertButton.isOver())
        invertFill = colour.withAlpha(static_cast<juce::uint8>(38));
    drawSmallButton(g, invertButton, invertFill, invertButton.getToggleState());

    const bool deletePressed = look.deleteHighlightsOnPress && deleteButton.isDown();
    drawSmallButton(g, deleteButton, deletePressed ? colour : juce::Colours::transparentBlack, deletePressed);
}

void ScaleRow::drawSmallButton(juce::Graphics& g, const juce::Button& button, juce::Colour fill, bool darkText)
{
    // The buttons are direct children, so their bounds are already in the row's coordinates.
    const auto b = button.getBounds().toFloat();
    g.setColour(fill);
    g.fillRoundedRectangle(b, 4.0f);
    g.setColour(colour);
    g.drawRoundedRectangle(b.getX() + 0.5f, b.getY() + 0.5f, juce::jmax(0.0f, b.getWidth() - 1.0f),
                           juce::jmax(0.0f, b.getHeight() - 1.0f), 4.0f, 1.5f);
    // Filled buttons get black text for contrast with the row colour.
    g.setColour(darkText ? black : white);
    g.setFont(defaultUiFont.withHeight(rowFontHeight));
    g.drawText(button.getButtonText(), b, juce::Justification::centred, false);
}
