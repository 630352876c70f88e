/*
 * Checks that each edit of a PublishedList makes a new vector visible through audioView(), while
 * the vector read earlier stays unchanged as long as a Synth::Reading on the list's synth exists.
 * It also checks that, when the synth slot holds null, edits show up at once.
 */
#include "engine/Connection.h"
#include "engine/PublishedList.h"

#include <gtest/gtest.h>

#include <memory>

TEST(PublishedList, EveryEditPublishesAFreshSnapshotAndKeepsTheOldOneAlive)
{
    Synth synth;
    Synth* slot = &synth;
    PublishedList<int> list(&slot);

    list.push_back(1);
    list.push_back(2);
    list.push_back(3);
    // Holding this Reading acts like an audio block in progress, so the snapshot it saw must not
    // be freed or rewritten until the Reading ends.
    auto block = std::make_unique<Synth::Reading>(synth);
    const auto* seenByAudio = &list.audioView();
    EXPECT_EQ(*seenByAudio, (std::vector<int> { 1, 2, 3 }));

    list.set(1, 20);
    EXPECT_EQ(list.audioView(), (std::vector<int> { 1, 20, 3 }));
    EXPECT_EQ(*seenByAudio, (std::vector<int> { 1, 2, 3 })) << "a list being walked is never rewritten";

    list.erase(0);
    // erase(0) leaves {20, 3}, so the first eraseIf removes only 20 and returns 1; the second
    // finds nothing above 10 and returns 0.
    EXPECT_EQ(list.eraseIf([](int x) { return x > 10; }), 1u);
    EXPECT_EQ(list.eraseIf([](int x) { return x > 10; }), 0u);
    EXPECT_EQ(list.items(), (std::vector<int> { 3 }));
    list.assign({ 7, 8 });
    EXPECT_EQ(list.audioView(), (std::vector<int> { 7, 8 }));
    list.clear();
    EXPECT_TRUE(list.audioView().empty());
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(*seenByAudio, (std::vector<int> { 1, 2, 3 })) << "kept while the block that read it runs";

    // Once that block has ended, the next publication frees the old copies.
    block.reset();
    list.push_back(9);
    EXPECT_EQ(list.audioView(), (std::vector<int> { 9 }));
}

TEST(PublishedList, WithoutAnEngineEditsApplyAtOnce)
{
    // A slot holding null means no engine exists, so nothing can be reading an old snapshot.
    Synth* none = nullptr;
    PublishedList<MidiConnection> routes(&none);
    routes.push_back({ 17, 0, 0.5f });
    routes.set(0, { 17, 1, 0.25f });
    ASSERT_EQ(routes.audioView().size(), 1u);
    EXPECT_EQ(routes.audioView()[0], (MidiConnection { 17, 1, 0.25f }));
}
