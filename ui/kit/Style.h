#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <string>

// The recurring colour texts; users turn them into colours with colourFromHex.
inline const std::string accentColourHex = "#00d979";
inline const std::string backgroundColourHex = "#000000";
inline const std::string textColourHex = "#ffffff";

// The look-and-feel of the whole editor: flat and dark, white text, one accent colour for
// outlines, value arcs and selections. Three component properties change single components:
// "iconButton" (text in the icon font), "topBottomBorderOnly" (square box with accent lines at
// top and bottom) and "noArrow" (combo box without arrow, small centred text). A combo box
// text too long for its box shrinks to fit (FittedLabel).
class Style : public juce::LookAndFeel_V4
{
  public:
    Style();
    ~Style() override;

    // Replaces the accent, the derived secondary colour and the colour ids depending on them.
    // The caller repaints.
    void setAccentColour(juce::Colour colour);

    juce::Colour accentColour;
    juce::Colour secondaryColour;
    juce::Colour backgroundColour;
    juce::Colour textColour;

    void drawButtonBackground(juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour, bool isHighlighted,
                              bool isDown) override;
    juce::Font getTextButtonFont(juce::TextButton&, int buttonHeight) override;
    void drawButtonText(juce::Graphics&, juce::TextButton&, bool isHighlighted, bool isDown) override;
    void drawToggleButton(juce::Graphics&, juce::ToggleButton&, bool isHighlighted, bool isDown) override;

    void drawPopupMenuBackground(juce::Graphics&, int width, int height) override;
    void drawPopupMenuItem(juce::Graphics&, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                           bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                           const juce::String& shortcutKeyText, const juce::Drawable* icon,
                           const juce::Colour* textColour) override;
    juce::Font getPopupMenuFont() override;
    void preparePopupMenuWindow(juce::Component& window) override;

    void drawComboBox(juce::Graphics&, int width, int height, bool isButtonDown, int buttonX, int buttonY, int buttonW,
                      int buttonH, juce::ComboBox&) override;
    juce::Font getComboBoxFont(juce::ComboBox&) override;
    void positionComboBoxText(juce::ComboBox&, juce::Label&) override;
    // The box's text shrinks to fit a narrow box rather than turning into "...".
    juce::Label* createComboBoxTextBox(juce::ComboBox&) override;

    juce::Font getLabelFont(juce::Label&) override;

    void drawLinearSlider(juce::Graphics&, int x, int y, int width, int height, float sliderPos, float minSliderPos,
                          float maxSliderPos, juce::Slider::SliderStyle, juce::Slider&) override;
    void drawRotarySlider(juce::Graphics&, int x, int y, int width, int height, float sliderPos, float rotaryStartAngle,
                          float rotaryEndAngle, juce::Slider&) override;
    juce::Slider::SliderLayout getSliderLayout(juce::Slider&) override;

    void drawAlertBox(juce::Graphics&, juce::AlertWindow&, const juce::Rectangle<int>& textArea,
                      juce::TextLayout&) override;

    void drawTooltip(juce::Graphics&, const juce::String& text, int width, int height) override;

    // Resolves the embedded text and icon typefaces by name, for fonts made from a name.
    juce::Typeface::Ptr getTypefaceForFont(const juce::Font&) override;

  protected:
    // Sets the colour ids of labels, buttons, dials, menus and combo boxes from the four colours
    // above (all but the menu background, which differs between styles).
    void applyControlColours();
};

// The look-and-feel of one module's panel, editor or widget: a Style in the module's colours.
// A secondary colour of ARGB 0 is derived from the accent.
class ComponentStyle : public Style
{
  public:
    ComponentStyle(juce::Colour accent, juce::Colour secondary = {});
};
