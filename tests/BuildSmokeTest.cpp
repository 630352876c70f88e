/*
 * Checks that the processor declares a main input, a sidechain input that starts disabled, and an
 * output bus.
 */
#include <gtest/gtest.h>
#include "engine/AudioPluginAudioProcessor.h"

TEST(ProcessorBuses, DeclaresMainSidechainAndOutput)
{
    AudioPluginAudioProcessor p;
    ASSERT_EQ(p.getBusCount(true), 2);
    EXPECT_EQ(p.getBus(true, 0)->getName(), "Main Input");
    EXPECT_EQ(p.getBus(true, 1)->getName(), "Sidechain");
    EXPECT_FALSE(p.getBus(true, 1)->isEnabled());
    EXPECT_EQ(p.getBus(false, 0)->getName(), "Output");
}
