#pragma once

#include <juce_core/juce_core.h>

#include <cstdlib>
#include <string>

// Points HOME (and so the user's application-data folder) at a fresh temporary folder for the
// life of the object, and removes that folder afterwards.
class TemporaryHome
{
  public:
    TemporaryHome()
        : folder(juce::File::getSpecialLocation(juce::File::tempDirectory).getNonexistentChildFile("MorvaneHome", ""))
    {
        folder.createDirectory();
        if (const char* old = std::getenv("HOME"))
        {
            hadHome = true;
            oldHome = old;
        }
        setenv("HOME", folder.getFullPathName().toRawUTF8(), 1);
    }

    ~TemporaryHome()
    {
        if (hadHome)
            setenv("HOME", oldHome.c_str(), 1);
        else
            unsetenv("HOME");
        folder.deleteRecursively();
    }

    TemporaryHome(const TemporaryHome&) = delete;
    TemporaryHome& operator=(const TemporaryHome&) = delete;

    const juce::File folder;

  private:
    bool hadHome = false;
    std::string oldHome;
};
