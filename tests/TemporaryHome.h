/*
 * Redirects HOME to a throwaway folder created at construction and puts every touched variable
 * back at destruction, so tests that write presets or trash files land under that folder. The
 * constructor records the four variables before overriding them. The destructor restores them and
 * then deletes the folder. The path helpers only build locations under the folder and create
 * nothing.
 */
#pragma once

#include "engine/TemporaryFolder.h"

#include <juce_core/juce_core.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// Points HOME at a fresh temporary folder (and clears the XDG overrides) for the lifetime of the
// object, so nothing a test does reaches the real home folder.
class TemporaryHome
{
  public:
    TemporaryHome()
        : root(createUniqueTemporaryFolder("morvane-home"))
    {
        // A variable that was unset is saved as nullopt, so it is unset again rather than set to
        // an empty string.
        for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
            saved.push_back({name, read(name)});
        ::setenv("HOME", root.getFullPathName().toRawUTF8(), 1);
        ::unsetenv("XDG_CONFIG_HOME");
        ::unsetenv("XDG_DATA_HOME");
        ::unsetenv("XDG_CACHE_HOME");
    }

    ~TemporaryHome()
    {
        for (const auto& [name, value] : saved)
        {
            if (value)
                ::setenv(name.c_str(), value->c_str(), 1);
            else
                ::unsetenv(name.c_str());
        }
        root.deleteRecursively();
    }

    const juce::File& folder() const { return root; }
    juce::File presets() const { return root.getChildFile(".config/Morvane/Presets"); }
    juce::File trashFiles() const { return root.getChildFile(".local/share/Trash/files"); }
    juce::File trashInfo() const { return root.getChildFile(".local/share/Trash/info"); }

    // A copy would restore the environment and delete the folder a second time.
    TemporaryHome(const TemporaryHome&) = delete;
    TemporaryHome& operator=(const TemporaryHome&) = delete;

  private:
    static std::optional<std::string> read(const char* name)
    {
        const char* v = std::getenv(name);
        return v != nullptr ? std::optional<std::string>(v) : std::nullopt;
    }

    juce::File root;
    std::vector<std::pair<std::string, std::optional<std::string>>> saved;
};
