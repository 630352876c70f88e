/*
 * Checks that replacing a state file on a nearly full disk leaves the old file and its folder
 * untouched, first through File::replaceWithData directly and then through the standalone window's
 * save menu item, JUCE's file dialog and its overwrite question. A scoped file-size limit makes
 * writes past a byte count fail. Folder snapshots taken before and after are compared, and an
 * empty list of changed paths means no file was cut off, added or left behind.
 */
#include "TemporaryHome.h"
#include "support/FolderSnapshot.h"
#include "support/ScopedFileSizeLimit.h"
#include "support/StandaloneWindow.h"
#include "support/UiTestSupport.h"

#include <gtest/gtest.h>

namespace
{
// Returns `size` bytes all set to `fill`, so the old and new contents can be told apart.
juce::MemoryBlock bytes(size_t size, char fill)
{
    juce::MemoryBlock block(size);
    block.fillWith(static_cast<juce::uint8>(fill));
    return block;
}

// Depth-first search below `parent` for the first component of the type that `matches` accepts;
// each child is tested before its own descendants, and nullptr comes back when none matches.
template <typename ComponentType>
ComponentType* findDescendant(juce::Component& parent, const std::function<bool(ComponentType&)>& matches)
{
    for (auto* child : parent.getChildren())
    {
        if (auto* found = dynamic_cast<ComponentType*>(child); found != nullptr && matches(*found))
            return found;
        if (auto* found = findDescendant(*child, matches))
            return found;
    }
    return nullptr;
}

// Returns the first top-level desktop component of the window type, with the given name unless the
// name is empty, or nullptr.
template <typename WindowType> WindowType* findWindow(const juce::String& name = {})
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* window = dynamic_cast<WindowType*>(desktop.getComponent(i));
            window != nullptr && (name.isEmpty() || window->getName() == name))
            return window;
    return nullptr;
}
} // namespace

// The standalone's "Save current state…" writes through File::replaceWithData. On a nearly full
// disk the save fails whole, whether the stream writes the data at once or holds it in its buffer
// until it closes: the old file keeps its bytes and no cut-off or temporary file is left.
TEST(StateFileSave, AReplacementCutShortByAFullDiskKeepsTheOldFile)
{
    const auto folder = createUniqueTemporaryFolder("MorvaneStateSave");
    const auto file = folder.getChildFile("Mine.state");
    // Both sizes are above the 3000-byte limit, so neither replacement can complete.
    for (const size_t size : {7000u, 20000u})
    {
        SCOPED_TRACE(size);
        const auto old = bytes(6000, 'o');
        // The 6000-byte old file is itself over the limit, so it has to be written before the
        // limit is set.
        ASSERT_TRUE(file.replaceWithData(old.getData(), old.getSize()));
        const auto before = folderSnapshot(folder);

        const auto replacement = bytes(size, 'n');
        {
            // Only the failing replacement runs under the limit; leaving the scope lifts it before
            // the folder is compared and the file is saved again.
            ScopedFileSizeLimit nearlyFull(3000);
            ASSERT_TRUE(nearlyFull.isActive());
            EXPECT_FALSE(file.replaceWithData(replacement.getData(), replacement.getSize()));
        }
        EXPECT_EQ(changedPaths(before, folderSnapshot(folder)), "");

        // The same call succeeding without the limit shows the earlier failure came from the limit
        // and not from the data.
        EXPECT_TRUE(file.replaceWithData(replacement.getData(), replacement.getSize())) << "with room it saves";
        juce::MemoryBlock written;
        ASSERT_TRUE(file.loadFileAsData(written));
        EXPECT_TRUE(written == replacement);
    }
    folder.deleteRecursively();
}

// The menu item as the user meets it: JUCE's file dialog, its question about the file that is
// already there, then the save on a nearly full disk, which says it failed and keeps the file.
TEST(StateFileSave, SaveCurrentStateOverAFileOnAFullDiskKeepsItAndSaysSo)
{
    // The test drives JUCE's own FileChooserDialogBox, so it runs only where no native dialog
    // would replace it.
    if (juce::FileChooser::isPlatformDialogAvailable())
        GTEST_SKIP() << "the system's own file dialog would open";
    TemporaryHome home;
    juce::PropertySet settings;
    StandaloneWindow standalone(settings);

    juce::MemoryBlock state;
    standalone.holder().processor->getStateInformation(state);
    const auto folder = home.folder().getChildFile("States");
    const auto file = folder.getChildFile("Mine.state");
    // The old file is 1000 bytes longer than the processor's state, so its size differs from what
    // a save would write.
    const auto old = bytes(state.getSize() + 1000, 'o');
    ASSERT_TRUE(folder.createDirectory());
    ASSERT_TRUE(file.replaceWithData(old.getData(), old.getSize()));
    const auto before = folderSnapshot(folder);

    standalone.window().handleMenuResult(2); // "Save current state..."
    juce::FileChooserDialogBox* dialog = nullptr;
    // The dialog opens through the message loop, so the loop is pumped until its window is on the
    // desktop.
    ASSERT_TRUE(uitest::pumpUntil([&] { return (dialog = findWindow<juce::FileChooserDialogBox>()) != nullptr; }));
    auto* browser = findDescendant<juce::FileBrowserComponent>(*dialog, [](auto&) { return true; });
    ASSERT_NE(browser, nullptr);
    browser->setFileName(file.getFullPathName());
    auto* save = findDescendant<juce::TextButton>(*dialog, [](auto& b) { return b.getButtonText() == "Save"; });
    ASSERT_NE(save, nullptr);
    // The click waits until the dialog enables Save for the entered name.
    ASSERT_TRUE(uitest::pumpUntil([&] { return save->isEnabled(); }));
    save->triggerClick();

    juce::AlertWindow* question = nullptr;
    ASSERT_TRUE(uitest::pumpUntil(
        [&] { return (question = findWindow<juce::AlertWindow>("File already exists")) != nullptr; }));
    {
        // Half the state's size is below what the save must write, so the overwrite fails; the
        // limit holds until the error alert has appeared.
        ScopedFileSizeLimit nearlyFull(static_cast<rlim_t>(state.getSize() / 2));
        ASSERT_TRUE(nearlyFull.isActive());
        question->triggerButtonClick("Overwrite");
        EXPECT_TRUE(uitest::pumpUntil([] { return findWindow<juce::AlertWindow>("Error whilst saving") != nullptr; }));
    }
    EXPECT_EQ(changedPaths(before, folderSnapshot(folder)), "");

    // The error alert is saved as an image artefact and dismissed, then the loop runs until no
    // alert window is left.
    if (auto* failure = findWindow<juce::AlertWindow>("Error whilst saving"))
    {
        uitest::saveArtefact(uitest::snapshot(*failure), "standalone-save-failed.png");
        failure->exitModalState(0);
    }
    EXPECT_TRUE(uitest::pumpUntil([] { return findWindow<juce::AlertWindow>() == nullptr; }));
}
