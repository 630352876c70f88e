#pragma once

#include <juce_core/juce_core.h>

#include <optional>

// The product's configuration folder, ~/.config/Morvane/config, created when missing. It holds
// the update script "update.sh" and the update settings "update.conf".
juce::File getConfigDirectory();

// The update server's base address built into the program.
inline constexpr const char* defaultUpdateServer = "https://updates.brightmooraudio.com/";

// The environment variable that overrides every other server address.
inline constexpr const char* updateServerVariable = "MORVANE_UPDATE_SERVER";

// The server's base address as set: the environment variable when set and not empty, else the
// "server" line of "update.conf" ("server = https://..."), else the default.
juce::String updateServerAddress();

// The base address as a URL ending in "/", or nothing unless it is a plain http or https address.
std::optional<juce::String> updateServerBase(const juce::String& address);

// The paths the update check asks the server for.
inline constexpr const char* latestVersionPath = "api/latestversion";
inline constexpr const char* linuxDownloadPath = "api/download/LinuxInstaller";
inline constexpr const char* downloadFileName = "MorvaneUpdate.tar.gz";
inline constexpr const char* updateScriptName = "update.sh";
inline constexpr const char* startedScriptName = "morvane_update.sh";

// Where downloads go: "Morvane/updates" in the user's cache folder ($XDG_CACHE_HOME or ~/.cache).
juce::File updateDownloadsFolder();

// A new folder for one download inside updateDownloadsFolder(), under an unpredictable name and
// readable by the user alone (mode 0700); an empty File when it cannot be made.
juce::File createPrivateUpdateFolder();
