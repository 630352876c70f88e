#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

// A FlexBox places items at fractional positions and JUCE rounds them to whole pixels: a
// component's bounds are checked against the fractional rectangle to within a pixel.
#define EXPECT_BOUNDS_NEAR(component, x, y, w, h)                                                                      \
    do                                                                                                                 \
    {                                                                                                                  \
        const auto b_ = (component).getBounds();                                                                       \
        EXPECT_NEAR(b_.getX(), (x), 1.0) << #component;                                                                \
        EXPECT_NEAR(b_.getY(), (y), 1.0) << #component;                                                                \
        EXPECT_NEAR(b_.getWidth(), (w), 1.0) << #component;                                                            \
        EXPECT_NEAR(b_.getHeight(), (h), 1.0) << #component;                                                           \
    } while (false)
